// The host's side of a running command: the module's registration and the
// dispatch by name, requests for input and their answers, the keys and
// drawing aids the module asks about, and the modal services (question box,
// file dialog, colour picker) with the answers queued for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/requests.h"

// ---- Registration and dispatch ---------------------------------------------

// Calls the module's event hook.
void SendEvent(int32_t code);
// Runs the registered command of that name (case does not matter), or the
// information entry for the unquoted name `info`.
void StartCommand(const std::string& name, bool quoted);

// ---- Requests for input ------------------------------------------------------

// How the operator completes a request.
enum : int32_t { kInputGiven = 0, kInputEnded = 1, kInputCancelled = 2 };

bool InputOpen();
// The open request, which must be of `kind`; a session error naming `what`
// when there is none or it asks for another kind.
DataRequest* OpenRequest(const char* what, uint32_t kind);
// Calls the open request's completion and checks what it returns.
void CompleteRequest(int32_t endFlag);
// The typed text and the picked point, into the open request, which they
// complete. A text goes in whole or not at all: one the answer buffer
// can't hold whole (shell/host.h) is refused and the request cancelled.
void GiveText(const std::string& text);
void GivePoint(float x, float y);
// The cursor moves to (x, y): the drag callback of the open point request
// runs, where it has one.
void MoveCursor(float x, float y);
// No command running and no request open (after a session error).
void DropRunningCommand();

// ---- Keys and drawing aids -----------------------------------------------------

enum class Key { kShift, kCtrl };
void HoldKey(Key key, bool down);
void SetOrtho(bool on);
// `trace on` also says the cursor origin that the module sets.
void SetOriginTrace(bool on);
// As at start: no command, keys released, ortho off, origin not traced.
void ResetCommandState();

// ---- Answers of the modal services ---------------------------------------------

// Each answer remembers the session line that queued it.
void QueueFileAnswer(bool cancel, const std::string& path, int line);
void QueueQuestionAnswer(bool yes, int line);
// Every later question gets this answer, once the queued ones are used.
void AnswerAlways(bool yes);
// A colour number 0 to 255, or kColorPickCancelled.
constexpr int32_t kColorPickCancelled = -1;
void QueueColorAnswer(int32_t color, int line);
// At the end of a session: an answer queued but never asked for is an error.
void CheckAnswersUsed();
// The queues and "always" belong to one session.
void ClearSessionAnswers();

// ---- What the modal services showed ---------------------------------------------

// One message or dialog the module put before the operator, and the answer,
// as data for a run that sums itself up (the converter).
struct ModalOutcome {
  enum class Kind : uint8_t { kQuestion, kWarning, kFile, kColor };
  Kind kind;
  // A message without the program line it names at its end ("Radius too
  // small"), or a file dialog's title.
  std::string text;
  uint64_t line;  // the program line a message names; 0 when it names none
  bool given;     // a question answered yes; a file or colour chosen
  std::string file;  // the file chosen
  int32_t color;     // the colour chosen
};
typedef std::function<void(const ModalOutcome&)> ModalOutcomeSink;
// From now on every outcome goes to `sink` (empty: to none).
void RecordModalOutcomes(ModalOutcomeSink sink);
