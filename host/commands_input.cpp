// Requests for input: ReqData opens one, the session's input lines answer
// it and call its completion, CmdEnd ends the command. Also the keys and
// drawing aids that the module asks about.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/commands_state.h"
#include "host/drawing.h"
#include "host/session_error.h"
#include "host/transcript.h"
#include "shell/host.h"

namespace {

// Distinct, never 0: a handler must hand back exactly one of them.
constexpr int32_t kCmdEndResult = 0x45444E43;
constexpr int32_t kReqDataResult = 0x51455244;

// dragMode values below this are mode numbers, not callbacks.
constexpr uint32_t kFirstDragAddress = 0x10000;
// The most characters of a typed text that reach the module.
constexpr size_t kMaxTyped = 255;
constexpr uint32_t kMaxSelectId = 0xFFFFFFFFu;

enum : int32_t { kGiven = 0, kEnded = 1, kCancelled = 2 };

// running lasts from RunHandler to CmdEnd, over any number of requests, so it stays true after a
// handler has returned with ReqData.
struct RunningCommand {
  bool running = false;
  std::string name;
  DataRequest* request = nullptr;  // the open request, the module's record
  bool called = false;             // CmdEnd or ReqData since the last check
  int32_t lastResult = 0;
};

struct Keys {
  bool shift = false;
  bool ctrl = false;
  bool ortho = false;
  bool traceOrigin = false;
};

RunningCommand command;
Keys keys;

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

// After a handler or completion callback: it must have ended with CmdEnd or
// ReqData and returned that call's result.
void CheckResult(const std::string& who, int32_t result) {
  // Tested first, because lastResult may still be that of an earlier call.
  if (!command.called) SessionError(who + " returned without calling CmdEnd or ReqData");
  if (result != command.lastResult) {
    SessionError(who + " returned " + Hex(static_cast<uint32_t>(result)) +
                 " instead of the result of its last host call (" +
                 Hex(static_cast<uint32_t>(command.lastResult)) + ")");
  }
}

// The open request, which the line must fit.
DataRequest* OpenRequest(const char* what, uint32_t kind) {
  if (!command.request) SessionError(std::string(what) + " with no input open");
  if (command.request->inputKind != kind) {
    SessionError(std::string(what) + " does not answer the open request (input kind " +
                 std::to_string(command.request->inputKind) + ")");
  }
  return command.request;
}

void Complete(int32_t endFlag) {
  DataRequest* request = command.request;
  // The request is closed before the callback runs, because the callback may open the next one
  // with ReqData, which refuses while one is open. Clearing called makes the callback account for
  // itself with its own CmdEnd or ReqData.
  command.request = nullptr;
  command.called = false;
  std::string who = "the completion callback of " + command.name;
  int32_t result = request->completion(endFlag, 0, 0);
  CheckResult(who, result);
}

void CheckRequest(const DataRequest* request) {
  if (!request) SessionError("ReqData without a request");
  // The length is tested before the other fields are read, as a record of another size may lay
  // them out differently.
  if (request->length != kDataRequestLength) {
    SessionError("ReqData with length " + std::to_string(request->length) + " instead of 49");
  }
  if (!command.running) SessionError("ReqData with no command running");
  if (command.request) SessionError("ReqData while a request is open");
  uint32_t kind = request->inputKind;
  if (kind != kInputPoint && kind != kInputText && kind != kInputSelection) {
    SessionError("ReqData with input kind " + std::to_string(kind));
  }
  // A selection has no use for the buffer: RunSelectLine sets it through SelectAll or SelectIds.
  if (kind != kInputSelection && !request->answer) SessionError("ReqData without an answer buffer");
  if (!request->completion) SessionError("ReqData without a completion callback");
}

// Points key at the flag that an unquoted "shift" or "ctrl" names, so that hold and release share
// one parser. On false, key is left as it was.
bool ReadKeyWord(const SessionLine& line, bool** key) {
  if (line.words.size() != 2 || line.words[1].quoted) return false;
  if (line.words[1].text == "shift") {
    *key = &keys.shift;
  } else if (line.words[1].text == "ctrl") {
    *key = &keys.ctrl;
  } else {
    return false;
  }
  return true;
}

bool ReadPoint(const SessionLine& line, float* x, float* y) {
  return line.words.size() == 3 && ReadFloat(line.words[1], x) && ReadFloat(line.words[2], y);
}

}  // namespace

// Folds only a to z, byte by byte and without the locale: "line" matches "LINE", and bytes outside
// ASCII must be equal.
bool SameCommandName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool CommandRunning() { return command.running; }
bool InputOpen() { return command.request != nullptr; }

// The command may still be running on return: when the handler ended with ReqData, later session
// lines answer its input through Complete.
void RunHandler(const std::string& name, CommandHandler handler) {
  command.running = true;
  command.name = name;
  command.called = false;
  int32_t result = handler();
  CheckResult("the handler of " + name, result);
}

// Forgets the command without its "done" line; the keys stay as they are, unlike in
// ResetCommandState.
void DropRunningCommand() { command = RunningCommand(); }

void ResetCommandState() {
  command = RunningCommand();
  keys = Keys();
}

void SetOriginTrace(bool on) { keys.traceOrigin = on; }

XPHOST int32_t XPCALL CmdEnd(void) {
  if (!command.running) SessionError("CmdEnd with no command running");
  Say("done " + command.name);
  command.running = false;
  // Also drops a request that the handler opened before it called CmdEnd, so no later line can
  // answer it.
  command.request = nullptr;
  command.called = true;
  command.lastResult = kCmdEndResult;
  return kCmdEndResult;
}

XPHOST int32_t XPCALL ReqData(DataRequest* request) {
  CheckRequest(request);
  const char* prompt = request->prompt ? *request->prompt : nullptr;
  Say("prompt " + Quote(prompt ? prompt : ""));
  // The module's record itself is kept, not a copy, so it must stay alive until a line answers it
  // and Complete has called its completion.
  command.request = request;
  command.called = true;
  command.lastResult = kReqDataResult;
  return kReqDataResult;
}

// The text is cut from the raw line, so inner blanks and quotes stay: the 5 skips the four letters
// of "type" and one blank. With two blanks before "ab", the text is " ab"; a bare "type" gives an
// empty text.
bool RunTypeLine(const SessionLine& line) {
  // The rest of the line after "type" and one blank, exactly as written.
  std::string text = line.words.size() > 1 ? line.raw.substr(line.words[0].begin + 5) : "";
  DataRequest* request = OpenRequest("type", kInputText);
  // At most 255 characters and the NUL are written, so the answer buffer needs 256 bytes; the rest
  // of a longer text is dropped.
  size_t n = text.size() < kMaxTyped ? text.size() : kMaxTyped;
  char* answer = static_cast<char*>(request->answer);
  memcpy(answer, text.data(), n);
  answer[n] = '\0';
  Complete(kGiven);
  return true;
}

bool RunPointLine(const SessionLine& line) {
  float x = 0, y = 0;
  if (!ReadPoint(line, &x, &y)) return false;
  // Asked for only after the words were read, so a malformed line returns false and leaves the
  // request open.
  DataRequest* request = OpenRequest("point", kInputPoint);
  Point answer = {x, y};
  memcpy(request->answer, &answer, sizeof(answer));
  Complete(kGiven);
  return true;
}

bool RunMoveLine(const SessionLine& line) {
  float x = 0, y = 0;
  if (!ReadPoint(line, &x, &y)) return false;
  DataRequest* request = OpenRequest("move", kInputPoint);
  // With a mode number there is nothing to call, and the move still counts as done. A move does
  // not complete the request, so more moves or a point can follow.
  if (request->dragMode < kFirstDragAddress) return true;
  DragCallback drag = reinterpret_cast<DragCallback>(request->dragMode);
  int32_t result = drag(x, y, 0, 0);
  if (result != kDragResult) {
    SessionError("the drag callback of " + command.name + " returned " + std::to_string(result) +
                 " instead of 7");
  }
  return true;
}

bool RunSelectLine(const SessionLine& line) {
  if (line.words.size() < 2) return false;
  // "all" is a keyword only when unquoted and alone; otherwise each word must be a number from 1
  // to 4294967295, which the int64_t holds before the cast.
  bool all = line.words.size() == 2 && !line.words[1].quoted && line.words[1].text == "all";
  std::vector<uint32_t> ids;
  for (size_t i = 1; !all && i < line.words.size(); ++i) {
    int64_t id = 0;
    if (!ReadInteger(line.words[i], 1, kMaxSelectId, &id)) return false;
    ids.push_back(static_cast<uint32_t>(id));
  }
  // Called for its checks alone, before the selection is changed.
  OpenRequest("select", kInputSelection);
  std::string error;
  if (all) {
    SelectAll();
  } else if (!SelectIds(ids, &error)) {
    SessionError(error);
  }
  Complete(kGiven);
  return true;
}

// Fits an open request of any kind, so OpenRequest with its test of the kind is not used, and the
// answer buffer stays unwritten.
bool RunEndLine(const SessionLine& line) {
  if (line.words.size() != 1) return false;
  if (!command.request) SessionError("end with no input open");
  Complete(kEnded);
  return true;
}

bool RunCancelLine(const SessionLine& line) {
  if (line.words.size() != 1) return false;
  if (!command.request) SessionError("cancel with no input open");
  Complete(kCancelled);
  return true;
}

// The key stays down over later lines and commands until a release line or ResetCommandState.
bool RunHoldLine(const SessionLine& line) {
  bool* key = nullptr;
  if (!ReadKeyWord(line, &key)) return false;
  *key = true;
  return true;
}

bool RunReleaseLine(const SessionLine& line) {
  bool* key = nullptr;
  if (!ReadKeyWord(line, &key)) return false;
  *key = false;
  return true;
}

bool RunOrthoLine(const SessionLine& line) {
  if (line.words.size() != 2 || line.words[1].quoted) return false;
  if (line.words[1].text == "on") {
    keys.ortho = true;
  } else if (line.words[1].text == "off") {
    keys.ortho = false;
  } else {
    return false;
  }
  return true;
}

XPHOST uint8_t XPCALL QKeyShift(void) { return keys.shift ? 1 : 0; }
XPHOST uint8_t XPCALL QKeyCtrl(void) { return keys.ctrl ? 1 : 0; }
XPHOST uint32_t XPCALL UpdGrid(void) { return keys.ortho ? static_cast<uint32_t>(kGridOrtho) : 0u; }

XPHOST void XPCALL NewCsrOrg(float x, float y) {
  if (keys.traceOrigin) Say("origin " + FloatText(x) + " " + FloatText(y));
}
