// The lines that drive commands: events, starting a command, answering its
// requests, keys and drawing aids, and the answers queued for the modal
// services.
#include <string>
#include <vector>

#include "host/base/error.h"
#include "host/commands/commands.h"
#include "host/drawing/drawing.h"
#include "host/session/lines.h"

namespace {

// The largest value a uint32_t holds, so an id that passes this bound loses nothing in the cast in
// RunSelectLine.
constexpr uint32_t kMaxSelectId = 0xFFFFFFFFu;

// Keywords count only when unquoted, which lets a quoted word such as "cancel" stand for its own
// text.
bool Is(const Word& word, const char* text) { return !word.quoted && word.text == text; }

bool ReadPoint(const SessionLine& line, float* x, float* y) {
  return line.words.size() == 3 && ReadFloat(line.words[1], x) && ReadFloat(line.words[2], y);
}

// On false `key` is not written, so callers, who leave it uninitialised, must return before they
// use it.
bool ReadKey(const SessionLine& line, Key* key) {
  if (line.words.size() != 2) return false;
  if (Is(line.words[1], "shift")) {
    *key = Key::kShift;
  } else if (Is(line.words[1], "ctrl")) {
    *key = Key::kCtrl;
  } else {
    return false;
  }
  return true;
}

// `end` and `cancel`: the open request completes without an answer.
bool CompleteWithout(const SessionLine& line, const char* what, int32_t endFlag) {
  if (line.words.size() != 1) return false;
  if (!InputOpen()) SessionError(std::string(what) + " with no input open");
  CompleteRequest(endFlag);
  return true;
}

}  // namespace

bool RunEventLine(const SessionLine& line) {
  int64_t code = 0;
  if (line.words.size() != 2 || !ReadInteger(line.words[1], INT32_MIN, INT32_MAX, &code)) {
    return false;
  }
  SendEvent(static_cast<int32_t>(code));
  return true;
}

bool RunCommandLine(const SessionLine& line) {
  if (line.words.size() != 2) return false;
  // The quoted flag goes along with the name, because the quotes themselves are not part of the
  // word's text.
  StartCommand(line.words[1].text, line.words[1].quoted);
  return true;
}

// The text is cut from the raw line, 5 characters past the start of the first word: four for
// "type", one for the blank. With two blanks before AB the text is " AB", its leading blank kept;
// `type` alone gives an empty text.
bool RunTypeLine(const SessionLine& line) {
  // The rest of the line after "type" and one blank, exactly as written.
  GiveText(line.words.size() > 1 ? line.raw.substr(line.words[0].begin + 5) : "");
  return true;
}

bool RunPointLine(const SessionLine& line) {
  float x = 0, y = 0;
  if (!ReadPoint(line, &x, &y)) return false;
  GivePoint(x, y);
  return true;
}

bool RunMoveLine(const SessionLine& line) {
  float x = 0, y = 0;
  if (!ReadPoint(line, &x, &y)) return false;
  MoveCursor(x, y);
  return true;
}

bool RunSelectLine(const SessionLine& line) {
  if (line.words.size() < 2) return false;
  // "all" counts only as the sole word after `select`; in `select all 5` it is read as an id,
  // which makes the line malformed.
  bool all = line.words.size() == 2 && Is(line.words[1], "all");
  std::vector<uint32_t> ids;
  for (size_t i = 1; !all && i < line.words.size(); ++i) {
    int64_t id = 0;
    // Every id is read before the request is opened, so a malformed line returns without touching
    // the command's input. Id 0 is refused too.
    if (!ReadInteger(line.words[i], 1, kMaxSelectId, &id)) return false;
    ids.push_back(static_cast<uint32_t>(id));
  }
  OpenRequest("select", kInputSelection);
  std::string error;
  if (all) {
    SelectAll();
  } else if (!SelectIds(ids, &error)) {
    SessionError(error);
  }
  CompleteRequest(kInputGiven);
  return true;
}

bool RunEndLine(const SessionLine& line) { return CompleteWithout(line, "end", kInputEnded); }

bool RunCancelLine(const SessionLine& line) {
  return CompleteWithout(line, "cancel", kInputCancelled);
}

bool RunHoldLine(const SessionLine& line) {
  Key key;
  if (!ReadKey(line, &key)) return false;
  HoldKey(key, true);
  return true;
}

bool RunReleaseLine(const SessionLine& line) {
  Key key;
  if (!ReadKey(line, &key)) return false;
  HoldKey(key, false);
  return true;
}

bool RunOrthoLine(const SessionLine& line) {
  if (line.words.size() != 2) return false;
  bool on = Is(line.words[1], "on");
  if (!on && !Is(line.words[1], "off")) return false;
  SetOrtho(on);
  return true;
}

bool RunFileLine(const SessionLine& line) {
  if (line.words.size() != 2) return false;
  // An unquoted `cancel` sets the flag; a file that is really called cancel has to be quoted. The
  // line number is queued with the answer.
  QueueFileAnswer(Is(line.words[1], "cancel"), line.words[1].text, line.number);
  return true;
}

bool RunAnswerLine(const SessionLine& line) {
  size_t n = line.words.size();
  bool always = n == 3 && Is(line.words[1], "always");
  if (n != 2 && !always) return false;
  // The answer is the last word in both forms: words[1] in `answer yes`, words[2] in `answer
  // always yes`.
  const Word& word = line.words[n - 1];
  if (!Is(word, "yes") && !Is(word, "no")) return false;
  bool yes = Is(word, "yes");
  if (always) {
    AnswerAlways(yes);
  } else {
    QueueQuestionAnswer(yes, line.number);
  }
  return true;
}

bool RunColorpickLine(const SessionLine& line) {
  if (line.words.size() != 2) return false;
  // The cancelled value stands unless a number replaces it: `cancel` skips ReadInteger, and any
  // other word must be a number from 0 to 255.
  int64_t color = kColorPickCancelled;
  if (!Is(line.words[1], "cancel") && !ReadInteger(line.words[1], 0, 255, &color)) return false;
  QueueColorAnswer(static_cast<int32_t>(color), line.number);
  return true;
}
