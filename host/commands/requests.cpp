// Requests for input: ReqData opens one, the session's input lines answer
// it and call its completion, CmdEnd ends the input.command. Also the keys and
// drawing aids that the module asks about.
#include <cstring>
#include <string>

#include "host/base/device.h"
#include "host/base/error.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "host/commands/running.h"
#include "shell/host.h"

namespace {

// Distinct, never 0: a handler must hand back exactly one of them.
constexpr int32_t kCmdEndResult = 0x45444E43;
constexpr int32_t kReqDataResult = 0x51455244;

// dragMode values below this are mode numbers, not callbacks.
constexpr uint32_t kFirstDragAddress = 0x10000;
// The bytes a typed text may take in the module's answer buffer, its NUL
// included (shell/host.h).
constexpr size_t kTypedTextSize = 4096;
// The input flag of a text request that asks for a file's name (ISOM's):
// the module opens what is typed.
constexpr uint32_t kInputFileName = 0x00080000;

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

struct Input {
  RunningCommand command;
  Keys keys;
};

Input input;

// After a handler or completion callback: it must have ended with CmdEnd or
// ReqData and returned that call's result.
void CheckResult(const std::string& who, int32_t result) {
  if (!input.command.called) SessionError(who + " returned without calling CmdEnd or ReqData");
  if (result != input.command.lastResult) {
    SessionError(who + " returned " + HexWord(static_cast<uint32_t>(result)) +
                 " instead of the result of its last host call (" +
                 HexWord(static_cast<uint32_t>(input.command.lastResult)) + ")");
  }
}

void CheckRequest(const DataRequest* request) {
  if (!request) SessionError("ReqData without a request");
  if (request->length != kDataRequestLength) {
    SessionError("ReqData with length " + std::to_string(request->length) + " instead of " +
                 std::to_string(kDataRequestLength));
  }
  if (!input.command.running) SessionError("ReqData with no command running");
  if (input.command.request) SessionError("ReqData while a request is open");
  uint32_t kind = request->inputKind;
  if (kind != kInputPoint && kind != kInputText && kind != kInputSelection) {
    SessionError("ReqData with input kind " + std::to_string(kind));
  }
  if (kind != kInputSelection && !request->answer) SessionError("ReqData without an answer buffer");
  if (!request->completion) SessionError("ReqData without a completion callback");
}

}  // namespace

bool CommandRunning() { return input.command.running; }
bool InputOpen() { return input.command.request != nullptr; }

void RunHandler(const std::string& name, CommandHandler handler) {
  input.command.running = true;
  input.command.name = name;
  input.command.called = false;
  int32_t result = handler();
  CheckResult("the handler of " + name, result);
}

void DropRunningCommand() { input.command = RunningCommand(); }

void ResetCommandState() { input = Input(); }

void SetOriginTrace(bool on) { input.keys.traceOrigin = on; }

XPHOST int32_t XPCALL CmdEnd(void) {
  if (!input.command.running) SessionError("CmdEnd with no command running");
  Say("done " + input.command.name);
  input.command.running = false;
  input.command.request = nullptr;
  input.command.called = true;
  input.command.lastResult = kCmdEndResult;
  return kCmdEndResult;
}

XPHOST int32_t XPCALL ReqData(DataRequest* request) {
  CheckRequest(request);
  const char* prompt = request->prompt ? *request->prompt : nullptr;
  Say("prompt " + Quote(prompt ? prompt : ""));
  input.command.request = request;
  input.command.called = true;
  input.command.lastResult = kReqDataResult;
  return kReqDataResult;
}

DataRequest* OpenRequest(const char* what, uint32_t kind) {
  if (!input.command.request) SessionError(std::string(what) + " with no input open");
  if (input.command.request->inputKind != kind) {
    SessionError(std::string(what) + " does not answer the open request (input kind " +
                 std::to_string(input.command.request->inputKind) + ")");
  }
  return input.command.request;
}

void CompleteRequest(int32_t endFlag) {
  DataRequest* request = input.command.request;
  input.command.request = nullptr;
  input.command.called = false;
  std::string who = "the completion callback of " + input.command.name;
  int32_t result = request->completion(endFlag, 0, 0);
  CheckResult(who, result);
}

void GiveText(const std::string& text) {
  DataRequest* request = OpenRequest("type", kInputText);
  std::string problem = WhyNotWhole(text, kTypedTextSize);
  // A file's name names no device, as in the file dialog: the module
  // would read it without end.
  if (problem.empty() && (request->inputFlags & kInputFileName) && IsRefusedDevice(text)) {
    problem = kDeviceReason;
  }
  if (!problem.empty()) {
    Say("type refused (" + problem + ")");
    CompleteRequest(kInputCancelled);
    return;
  }
  memcpy(request->answer, text.c_str(), text.size() + 1);
  CompleteRequest(kInputGiven);
}

void GivePoint(float x, float y) {
  DataRequest* request = OpenRequest("point", kInputPoint);
  Point answer = {x, y};
  memcpy(request->answer, &answer, sizeof(answer));
  CompleteRequest(kInputGiven);
}

void MoveCursor(float x, float y) {
  DataRequest* request = OpenRequest("move", kInputPoint);
  if (request->dragMode < kFirstDragAddress) return;
  DragCallback drag = reinterpret_cast<DragCallback>(request->dragMode);
  int32_t result = drag(x, y, 0, 0);
  if (result != kDragResult) {
    SessionError("the drag callback of " + input.command.name + " returned " +
                 std::to_string(result) + " instead of " + std::to_string(kDragResult));
  }
}

void HoldKey(Key key, bool down) {
  (key == Key::kShift ? input.keys.shift : input.keys.ctrl) = down;
}

void SetOrtho(bool on) { input.keys.ortho = on; }

XPHOST uint8_t XPCALL QKeyShift(void) { return input.keys.shift ? 1 : 0; }
XPHOST uint8_t XPCALL QKeyCtrl(void) { return input.keys.ctrl ? 1 : 0; }
XPHOST uint32_t XPCALL UpdGrid(void) {
  return input.keys.ortho ? static_cast<uint32_t>(kGridOrtho) : 0u;
}

XPHOST void XPCALL NewCsrOrg(float x, float y) {
  if (input.keys.traceOrigin) Say("origin " + FloatText(x) + " " + FloatText(y));
}
