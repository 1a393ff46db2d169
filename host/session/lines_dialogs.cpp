// The lines that act in the open dialog, as an operator would.
#include <string>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/dialogs/dialogs.h"
#include "host/session/lines.h"

namespace {

// The id is the line's second word, a signed 32-bit number. `words` is only a minimum and must be
// at least 2, since that size test is what keeps words[1] in range; a caller that wants an exact
// count tests it itself. On false, `id` is left as it was.
bool ReadControlId(const SessionLine& line, size_t words, int32_t* id) {
  int64_t v = 0;
  if (line.words.size() < words || !ReadInteger(line.words[1], INT32_MIN, INT32_MAX, &v)) {
    return false;
  }
  *id = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool RunSetLine(const SessionLine& line) {
  int32_t id = 0;
  if (!ReadControlId(line, 2, &id)) return false;
  std::string text = RestOfLine(line, 2);
  // A refused text is said in the transcript, but the line itself was well formed, so it still
  // returns true.
  if (!TypeIntoField(id, text)) Say("refused " + std::to_string(id) + " " + Quote(text));
  return true;
}

bool RunCheckLine(const SessionLine& line) {
  int32_t id = 0;
  // The state must be a bare word: `check 5 on` runs, while `check 5 "on"` is malformed.
  if (!ReadControlId(line, 3, &id) || line.words.size() != 3 || line.words[2].quoted) return false;
  const std::string& state = line.words[2].text;
  if (state != "on" && state != "off") return false;
  CheckBox(id, state == "on");
  return true;
}

bool RunChooseLine(const SessionLine& line) {
  int32_t id = 0;
  if (!ReadControlId(line, 2, &id) || line.words.size() != 2) return false;
  ChooseRadio(id);
  return true;
}

bool RunPickLine(const SessionLine& line) {
  int32_t id = 0;
  int64_t row = 0;
  if (!ReadControlId(line, 3, &id) || line.words.size() != 3 ||
      !ReadInteger(line.words[2], 0, INT32_MAX, &row)) {
    return false;
  }
  PickRow(id, row);
  return true;
}

bool RunClickLine(const SessionLine& line) {
  int32_t id = 0;
  if (!ReadControlId(line, 2, &id) || line.words.size() != 2) return false;
  ClickButton(id);
  return true;
}

bool RunShowLine(const SessionLine& line) {
  if (line.words.size() != 1) return false;
  for (const std::string& shown : ShownLines()) Say(shown);
  return true;
}
