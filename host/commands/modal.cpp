// The modal services: each takes the next answer the session queued for
// it, says what the operator saw and answered, hands the same as data to
// whoever records the outcomes, and returns it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "host/base/device.h"
#include "host/base/error.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "shell/host.h"

namespace {

constexpr int32_t kAnswerNo = 7;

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
  int32_t color;  // kColorPickCancelled when cancelled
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
ModalOutcomeSink outcomes;

// The module names a program line in its messages in fixed words: the
// question of a bad character starts "Error on line N", a warning ends
// "... in line N".
const char kErrorOnLine[] = "Error on line ";
const char kInLine[] = " in line ";

// The decimal digits at `at` as a number; 0 when there are none.
uint64_t DigitsAt(const std::string& text, size_t at) {
  uint64_t n = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') n = n * 10 + (text[at++] - '0');
  return n;
}

// The program line a message names. The service is passed the message
// alone, so the line is read from the module's words for it, here and
// nowhere else; a warning's " in line N" is taken off `text`. 0 when the
// message names none.
uint64_t TakeNamedLine(std::string* text) {
  if (text->compare(0, strlen(kErrorOnLine), kErrorOnLine) == 0) {
    return DigitsAt(*text, strlen(kErrorOnLine));
  }
  size_t in = text->rfind(kInLine);
  if (in == std::string::npos) return 0;
  uint64_t line = DigitsAt(*text, in + strlen(kInLine));
  if (line > 0) text->erase(in);
  return line;
}

// Hands what a service showed, and the answer, to the recorder if there is one.
void Record(ModalOutcome::Kind kind, const char* text, bool given, const std::string& file = "",
            int32_t color = 0) {
  if (!outcomes) return;
  ModalOutcome outcome{kind, text ? text : "", 0, given, file, color};
  if (kind == ModalOutcome::Kind::kQuestion || kind == ModalOutcome::Kind::kWarning) {
    outcome.line = TakeNamedLine(&outcome.text);
  }
  outcomes(outcome);
}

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

void CheckAnswersUsed() {
  int line = FirstUnusedLine();
  if (line != 0) SessionErrorAtLine(line, "answer never asked for");
}

void ClearSessionAnswers() { answers = Answers(); }

void QueueFileAnswer(bool cancel, const std::string& path, int line) {
  answers.files.push_back({cancel, cancel ? std::string() : path, line});
}

void QueueQuestionAnswer(bool yes, int line) { answers.questions.push_back({yes, line}); }

void AnswerAlways(bool yes) {
  answers.always = true;
  answers.alwaysYes = yes;
}

void QueueColorAnswer(int32_t color, int line) { answers.colors.push_back({color, line}); }

void RecordModalOutcomes(ModalOutcomeSink sink) { outcomes = std::move(sink); }

XPHOST void XPCALL WarnBox(const char* text) {
  Say("warn " + Quote(text));
  Record(ModalOutcome::Kind::kWarning, text, false);
}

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
  Record(ModalOutcome::Kind::kQuestion, text, yes);
  return yes ? kAnswerYes : kAnswerNo;
}

XPHOST uint8_t XPCALL GetOpenFN(const char* title, OpenFileRequest* request) {
  if (answers.files.empty()) SessionError("file dialog " + Quote(title) + " with no file queued");
  if (!request || !request->path) SessionError("GetOpenFN without a path buffer");
  FileAnswer answer = answers.files.front();
  answers.files.pop_front();
  if (answer.cancel) {
    Say("file " + Quote(title) + " -> cancel");
    Record(ModalOutcome::Kind::kFile, title, false);
    return 0;
  }
  // The path goes into the module's buffer whole, or not at all: a path of
  // as many characters as the buffer has bytes fails the dialog, as a file
  // dialog with too small a buffer does, and the module sees a cancel.
  size_t room = std::min(request->hostValue1, request->hostValue2);
  std::string problem = WhyNotWhole(answer.path, room);
  // A file dialog offers no device: the module would read it without end.
  if (problem.empty() && IsRefusedDevice(answer.path)) problem = kDeviceReason;
  if (!problem.empty()) {
    Say("file " + Quote(title) + " -> refused (" + problem + ")");
    Record(ModalOutcome::Kind::kFile, title, false);
    return 0;
  }
  memcpy(request->path, answer.path.c_str(), answer.path.size() + 1);
  Say("file " + Quote(title) + " -> " + Quote(answer.path));
  Record(ModalOutcome::Kind::kFile, title, true, answer.path);
  return 1;
}

XPHOST int32_t XPCALL GetColorNr(void) {
  if (answers.colors.empty()) SessionError("colour picker with no colour queued");
  ColorAnswer answer = answers.colors.front();
  answers.colors.pop_front();
  bool chosen = answer.color != kColorPickCancelled;
  Say(chosen ? "colorpick -> " + std::to_string(answer.color) : std::string("colorpick -> cancel"));
  Record(ModalOutcome::Kind::kColor, "", chosen, "", chosen ? answer.color : 0);
  return answer.color;
}
