// The modal services: each takes the next answer the session queued for
// it, says what the operator saw and answered, and returns it.
#include "host/messages.h"

#include <cstring>
#include <deque>
#include <string>

#include "host/session_error.h"
#include "host/session_runner.h"
#include "host/transcript.h"
#include "shell/host.h"

namespace {

constexpr int32_t kAnswerNo = 7;
constexpr int32_t kPickCancelled = -1;
// The file dialog writes at most this many characters and the NUL.
constexpr size_t kMaxPath = 255;

// When cancel is set the path stays empty. The line is the session line that queued the answer,
// kept so that an unused one can be reported there.
struct FileAnswer {
  bool cancel;
  std::string path;
  int line;
};

struct YesNoAnswer {
  bool yes;
  int line;
};

struct ColorAnswer {
  int32_t color;  // kPickCancelled when cancelled
  int line;
};

struct Answers {
  std::deque<FileAnswer> files;
  std::deque<YesNoAnswer> questions;
  std::deque<ColorAnswer> colors;
  bool always = false;  // every later question gets alwaysYes
  bool alwaysYes = false;
};

Answers answers;

// A quoted word never matches, so a file line with "cancel" in quotes queues a file of that name,
// while the bare word queues a cancelled dialog.
bool Is(const Word& word, const char* text) { return !word.quoted && word.text == text; }

void SayQuestion(const char* text, bool yes) {
  Say("question " + Quote(text) + (yes ? " -> yes" : " -> no"));
}

// The first answer still queued, for the error that names its line.
int FirstUnusedLine() {
  int line = 0;
  auto consider = [&line](int l) {
    if (line == 0 || l < line) line = l;
  };
  if (!answers.files.empty()) consider(answers.files.front().line);
  if (!answers.questions.empty()) consider(answers.questions.front().line);
  if (!answers.colors.empty()) consider(answers.colors.front().line);
  return line;
}

}  // namespace

// A standing "always" answer is not in a queue, so it raises no error even when no question came
// up.
void CheckAnswersUsed() {
  int line = FirstUnusedLine();
  if (line != 0) SessionErrorAtLine(line, "answer never asked for");
}

// Assigning a fresh object empties the three queues and also drops "always".
void ClearSessionAnswers() { answers = Answers(); }

bool RunFileLine(const SessionLine& line) {
  if (line.words.size() != 2) return false;
  bool cancel = Is(line.words[1], "cancel");
  answers.files.push_back({cancel, cancel ? std::string() : line.words[1].text, line.number});
  return true;
}

// Takes yes or no, with an optional "always" before it. False means the line does not have that
// form, and then nothing has been stored.
bool RunAnswerLine(const SessionLine& line) {
  size_t n = line.words.size();
  bool always = n == 3 && Is(line.words[1], "always");
  if (n != 2 && !always) return false;
  const Word& word = line.words[n - 1];
  if (!Is(word, "yes") && !Is(word, "no")) return false;
  bool yes = Is(word, "yes");
  // A later "always" line replaces the earlier one, and answers already queued stay in place.
  if (always) {
    answers.always = true;
    answers.alwaysYes = yes;
  } else {
    answers.questions.push_back({yes, line.number});
  }
  return true;
}

bool RunColorpickLine(const SessionLine& line) {
  if (line.words.size() != 2) return false;
  // The bare word "cancel" leaves this start value as it is. The bounds 0 and 255 given to
  // ReadInteger keep -1 free for that meaning.
  int64_t color = kPickCancelled;
  if (!Is(line.words[1], "cancel") && !ReadInteger(line.words[1], 0, 255, &color)) return false;
  answers.colors.push_back({static_cast<int32_t>(color), line.number});
  return true;
}

XPHOST void XPCALL WarnBox(const char* text) { Say("warn " + Quote(text)); }

// Queued answers go before the standing one: with "no" queued and "always yes" set, the first
// question gets no and the following ones yes.
XPHOST int32_t XPCALL QuestBox(const char* text) {
  bool yes = false;
  if (!answers.questions.empty()) {
    yes = answers.questions.front().yes;
    answers.questions.pop_front();
  } else if (answers.always) {
    yes = answers.alwaysYes;
  } else {
    SessionError("question " + Quote(text) + " with no answer queued");
  }
  SayQuestion(text, yes);
  return yes ? kAnswerYes : kAnswerNo;
}

XPHOST uint8_t XPCALL GetOpenFN(const char* title, OpenFileRequest* request) {
  // The code after these checks relies on SessionError not returning, since front() of an empty
  // deque is undefined.
  if (answers.files.empty()) SessionError("file dialog " + Quote(title) + " with no file queued");
  if (!request || !request->path) SessionError("GetOpenFN without a path buffer");
  FileAnswer answer = answers.files.front();
  answers.files.pop_front();
  if (answer.cancel) {
    Say("file " + Quote(title) + " -> cancel");
    return 0;
  }
  // A path of 300 characters is cut to 255, and memcpy then writes 256 bytes with the NUL, so the
  // caller's buffer must have room for them. The transcript shows the cut path.
  std::string path = answer.path.substr(0, kMaxPath);
  memcpy(request->path, path.c_str(), path.size() + 1);
  Say("file " + Quote(title) + " -> " + Quote(path));
  return 1;
}

XPHOST int32_t XPCALL GetColorNr(void) {
  if (answers.colors.empty()) SessionError("colour picker with no colour queued");
  ColorAnswer answer = answers.colors.front();
  answers.colors.pop_front();
  if (answer.color == kPickCancelled) {
    Say("colorpick -> cancel");
  } else {
    Say("colorpick -> " + std::to_string(answer.color));
  }
  return answer.color;
}
