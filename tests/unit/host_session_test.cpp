// The session runner's checks of what a module does, with a stand-in
// module of the test's own registered in place of the real one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/commands/commands.h"
#include "host/drawing/drawing.h"
#include "host/platform/loader.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"
#include "shell/command_block.h"
#include "shell/host.h"

namespace {

int32_t XPCALL Info() { return 0; }
// Hands on what CmdEnd returned, which is what the runner expects of a handler. The ones below
// each break one such rule.
int32_t XPCALL GoodCmd() { return CmdEnd(); }
// Makes the right call but drops its result. The runner compares the handler's return value with
// that of its last host call, so 0 is refused.
int32_t XPCALL WrongResultCmd() {
  CmdEnd();
  return 0;
}
// Returns without a host call, so the command was neither ended nor left waiting for input.
int32_t XPCALL SilentCmd() { return 0; }

const char* const kPrompt = "Point: ";
Point pointAnswer;
// The same mistake as in WrongResultCmd, but in a completion callback; 5 is no host call's result.
int32_t XPCALL WrongCompletion(int32_t, int32_t, int32_t) {
  CmdEnd();
  return 5;
}
// The runner wants 7 from a drag callback and names the 0 it got.
int32_t XPCALL BadDrag(float, float, int32_t, int32_t) { return 0; }
// Wrong only in its first field: the length must be 49. ReqData refuses it before a point is asked
// for.
DataRequest shortRequest = {48, kInputPoint, 0, 2, &pointAnswer, &kPrompt, 3, WrongCompletion, {}};
DataRequest dragRequest = {49, kInputPoint, 0, 2, &pointAnswer, &kPrompt, 0, WrongCompletion, {}};
int32_t XPCALL ShortRequestCmd() { return ReqData(&shortRequest); }
int32_t XPCALL DragCmd() {
  // The request carries the callback as a 32-bit number, so this compiles only where pointers have
  // 32 bits.
  dragRequest.dragMode = reinterpret_cast<uint32_t>(BadDrag);
  return ReqData(&dragRequest);
}

// A dialog with a control of every kind, and damaged text in its field.
char code[6];
// The starting values of these variables are what the first show of the dialog test prints.
uint8_t colorNumber = 7;
int32_t count = 10;
float radius = 0.5f;
uint32_t flags = 1;
int32_t mode = 0;
int32_t row = 0;
// Starts at a value the list never gives row, so the test can tell whether OnPick ran, and what
// row held at that moment.
int32_t rowSeenBySelection = -2;
int32_t XPCALL OnPick() {
  rowSeenBySelection = row;
  return 0;
}
// Changes the list while the dialog is open. Emptying it also drops the selection, so row becomes
// -1 and stays so after the new entry is added.
int32_t XPCALL OnRefill() {
  ClrLstStr(40);
  AddLstStr(40, "c");
  UpdCtl(40);
  return 0;
}
// Null makes XPDlog refuse the dialog. The test that goes through the dialog sets the module's
// real instance first.
void* dialogInstance = nullptr;
int32_t XPCALL DialogCmd() {
  DialogHandle d = DefDlg("IDD_TEST", 0, 0, nullptr, 0, 0);
  // The width of 5 leaves the sixth byte of code for the NUL.
  EDCTL(d, 10, 0, kEditText, 5, code, 0);
  EDCTL(d, 11, 0, kEditByte, 5, &colorNumber, 0);
  EDCTL(d, 12, 0, kEditInt, 0, &count, 0);
  EDCTL(d, 13, 0, kEditFloat, 8, &radius, 0);
  // The box stands for the bit of value 2 only. flags starts at 1, so the box is off, and ticking
  // it gives 3 with the other bit kept.
  CHKCTL(d, 20, 0, 0, &flags, 2, 0);
  // Two buttons share one variable, each with its own number: choosing 31 sets mode to 1, which
  // also turns 30 off.
  RBCTL(d, 30, 0, 0, &mode, 0, 0);
  RBCTL(d, 31, 0, 0, &mode, 1, 0);
  // The entries follow each other, each closed by a NUL, and an empty one ends the list.
  LSTCTL(d, 40, 0, 0, &row, "a\0b\0", OnPick, 0);
  BTNCTL(d, 50, 0, 0, OnRefill, 0);
  XPDlog(d, dialogInstance, 0);
  RelDlg(d);
  return CmdEnd();
}

void XPCALL Hook(int32_t) {}

// Names in the order of the handlers, each closed by a NUL; the NUL the compiler adds to the
// literal ends the list.
const char kNames[] = "GOOD\0WRONG\0SILENT\0SHORT\0DRAG\0DIALOG\0";
// Info comes first and belongs to no name, so the handler of the first name is at index 1. The
// null closes the table. A new command needs an entry in both lists at the same position.
const CommandHandler kHandlers[] = {Info,    GoodCmd,   WrongResultCmd, SilentCmd, ShortRequestCmd,
                                    DragCmd, DialogCmd, nullptr};
CommandBlock block = {0, kNames, kHandlers, 0, Hook, 0, 0, nullptr, 603, 0, 0, 603, nullptr, {}};

class HostSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHostState();
    // Capture starts before the registration, whose output is then cleared, so each test begins
    // with an empty transcript.
    CaptureTranscript(&transcript);
    XPRegCmd(&block);
    transcript.clear();
  }
  void TearDown() override {
    XPUnregCmd(&block);
    // Ends the capture before the string it writes to is destroyed with the fixture.
    CaptureTranscript(nullptr);
  }
  std::string LastLine(const std::string& session) {
    transcript.clear();
    RunSessionText("test", session);
    // end is the index of the closing line end, so the transcript must not be empty. For "a\nbc\n"
    // it is 4, the line end before it is at 1, and the result is the 2 characters from index 2.
    // With a single line rfind gives npos, and the unsigned sums wrap to start 0 and length end.
    size_t end = transcript.size() - 1;
    return transcript.substr(transcript.rfind('\n', end - 1) + 1,
                             end - transcript.rfind('\n', end - 1) - 1);
  }
  std::string transcript;
};

TEST_F(HostSession, RefusesWhatARealHostWouldNotice) {
  struct Case {
    const char* session;
    const char* lastLine;
  } cases[] = {
      {"command good", "done GOOD"},
      {"command WRONG",
       "error: line 1: the handler of WRONG returned 0x00000000 instead of the result of its "
       "last host call (0x45444E43)"},
      {"command SILENT",
       "error: line 1: the handler of SILENT returned without calling CmdEnd or ReqData"},
      {"command SHORT", "error: line 1: ReqData with length 48 instead of 49"},
      {"command DRAG\nmove 1 2",
       "error: line 2: the drag callback of DRAG returned 0 instead of 7"},
      {"command DRAG\nend",
       "error: line 2: the completion callback of DRAG returned 0x00000005 instead of the result "
       "of its last host call (0x45444E43)"},
      {"command DIALOG",
       "error: line 1: XPDlog of \"IDD_TEST\" with another instance than the module's"},
  };
  // Needed for the DIALOG case, which expects the refusal of a wrong instance.
  dialogInstance = nullptr;
  // The host isn't reset between the cases, so each of them also starts from the state the refused
  // one before it left. The first shows that names match without regard to case.
  for (const Case& c : cases) EXPECT_EQ(LastLine(c.session), c.lastLine) << c.session;
  // After each error the host takes the next command again.
  EXPECT_EQ(LastLine("command GOOD"), "done GOOD");
}

// An operator's `add` draws numbers only; `add damaged` takes any float, as
// a damaged record may hold it.
TEST_F(HostSession, AddRefusesWhatIsNoFiniteNumber) {
  struct Case {
    const char* session;
    const char* lastLine;
  } cases[] = {
      {"add arc 0 0 1 0 nan", "error: line 1: add arc: \"nan\" is not a number"},
      {"add circle 0 0 1e999", "error: line 1: add circle: \"1e999\" is beyond the float range"},
      {"add line 0 0 3.5e38 0", "error: line 1: add line: \"3.5e38\" is beyond the float range"},
      {"add point -INF 0", "error: line 1: add point: \"-INF\" is infinite"},
      {"add text 0 infinity \"x\"", "error: line 1: add text: \"infinity\" is infinite"},
      {"add polyline closed 0 0 1 -nan(1)",
       "error: line 1: add polyline: \"-nan(1)\" is not a number"},
      // The largest float, zeros of both signs, and what rounds to zero or a
      // denormal are numbers.
      {"add line 3.4028235e38 -0 1e-999 1e-40\ndump",
       "#1 line color 7 layer 0 style 0 from 3.4028235e+38 -0 to 0 1e-40"},
      {"add damaged arc 0 0 1 0 nan\ndump",
       "#1 arc color 7 layer 0 style 0 center 0 0 radius 1 start 0 sweep nan"},
      {"add damaged circle 0 0 1e999\ndump",
       "#1 circle color 7 layer 0 style 0 center 0 0 radius inf"},
      {"add damaged polyline 0 x", "error: line 1: malformed line, expected: add damaged "
                                   "polyline [closed] X Y X Y ..."},
  };
  for (const Case& c : cases) {
    // An empty drawing for each case, since the dumps expect the new entity to be number 1.
    ResetHostState();
    EXPECT_EQ(LastLine(c.session), c.lastLine) << c.session;
  }
  ResetHostState();
  LastLine("add line 0 0 1 1\nadd line nan 0 1 1\nadd point 1 inf");
  EXPECT_EQ(LiveEntityCount(), 1u) << "the refused line adds nothing, and ends the session";
}

TEST_F(HostSession, RegistrationChecksTheHandlerTable) {
  // Room for Info and a single command, while the copied block still names six.
  const CommandHandler shortTable[] = {Info, GoodCmd, nullptr};
  CommandBlock bad = block;
  bad.commandHandlers = shortTable;
  EXPECT_ANY_THROW(XPRegCmd(&bad));
  EXPECT_EQ(LastLine("command DIALOG\n"),
            "error: line 1: XPDlog of \"IDD_TEST\" with another instance than the module's")
      << "the registration in force is still the good one";
}

TEST_F(HostSession, ThreadNotificationsDoNothing) {
  // 2 and 3 are the reasons Windows gives a DLL's entry point when a thread starts and ends; 1
  // reports success.
  EXPECT_EQ(ModuleEntry(ModuleInstance(), 2, nullptr), 1);
  EXPECT_EQ(ModuleEntry(ModuleInstance(), 3, nullptr), 1);
  EXPECT_EQ(transcript, "") << "no registration or withdrawal";
  EXPECT_EQ(LastLine("command GOOD"), "done GOOD") << "the registration in force is unchanged";
}

TEST_F(HostSession, DialogFieldsKeepWhatTheirTypeAndWidthAllow) {
  memset(code, 'x', sizeof(code));  // damaged: no NUL within its 6 bytes
  dialogInstance = ModuleInstance();
  // Tries each field at its limits: text is cut to the width, a byte takes 0 to 255, an int stops
  // at 2147483647, and a float refuses 1e39 and hexadecimal. A refused entry leaves the field as
  // it was, so each later show tells which entry was accepted last.
  RunSessionText(
      "test",
      "command DIALOG\nshow\nset 10 abcdefgh\nset 11 256\nset 11 -1\nset 11 255\n"
      "set 12 2147483648\nset 12 -2147483648\nset 13 1e39\nset 13 0x10\n"
      "set 13 -2.5e-3\ncheck 20 on\nchoose 31\npick 40 1\nshow\nclick 50\nshow\nclick 1\n");
  const char expected[] =
      "> command DIALOG\n"
      "dialog \"IDD_TEST\"\n"
      "> show\n"
      "edit 10 \"xxxxxx\"\nedit 11 \"7\"\nedit 12 \"10\"\nedit 13 \"0.5\"\n"
      "check 20 off\nradio 30 on\nradio 31 off\nlist 40 selected 0: \"a\" \"b\"\n"
      "> set 10 abcdefgh\n"
      "> set 11 256\nrefused 11 \"256\"\n"
      "> set 11 -1\nrefused 11 \"-1\"\n"
      "> set 11 255\n"
      "> set 12 2147483648\nrefused 12 \"2147483648\"\n"
      "> set 12 -2147483648\n"
      "> set 13 1e39\nrefused 13 \"1e39\"\n"
      "> set 13 0x10\nrefused 13 \"0x10\"\n"
      "> set 13 -2.5e-3\n"
      "> check 20 on\n"
      "> choose 31\n"
      "> pick 40 1\n"
      "> show\n"
      "edit 10 \"abcde\"\nedit 11 \"255\"\nedit 12 \"-2147483648\"\nedit 13 \"-2.5e-3\"\n"
      "check 20 on\nradio 30 off\nradio 31 on\nlist 40 selected 1: \"a\" \"b\"\n"
      "> click 50\n"
      "> show\n"
      "edit 10 \"abcde\"\nedit 11 \"255\"\nedit 12 \"-2147483648\"\nedit 13 \"-2.5e-3\"\n"
      "check 20 on\nradio 30 off\nradio 31 on\nlist 40 selected none: \"c\"\n"
      "> click 1\n"
      "dialog closed 1\n"
      "done DIALOG\n";
  EXPECT_EQ(transcript, expected);
  // Picking entry 1 must store 1 in row before OnPick copies it; in the other order the copy would
  // hold 0.
  EXPECT_EQ(rowSeenBySelection, 1) << "the selection reaches its variable before the callback";
  EXPECT_STREQ(code, "abcde");
  EXPECT_EQ(colorNumber, 255);
  EXPECT_EQ(count, INT32_MIN);
  EXPECT_EQ(radius, -2.5e-3f);
  EXPECT_EQ(flags, 3u);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(row, -1) << "clearing the list clears its selection";
}

}  // namespace

// What the modal services show reaches a recorder as data: the program line
// a message names, the answer, a warning's text without its line; and
// nothing once the recorder is gone.
TEST_F(HostSession, ModalServicesRecordWhatTheyShowed) {
  using Kind = ModalOutcome::Kind;
  std::vector<ModalOutcome> seen;
  // The recorder refers to seen, so it has to be taken out again before the test ends.
  RecordModalOutcomes([&seen](const ModalOutcome& shown) { seen.push_back(shown); });
  QueueQuestionAnswer(true, 1);
  QueueQuestionAnswer(false, 2);
  QuestBox("Error on line 12\n\nContinue import?");
  QuestBox("Error on line 40\n\nContinue import?");
  WarnBox("Radius too small in line 7");
  WarnBox("Error: Expected a number");
  WarnBox("Radius too small in line 0");
  char path[kOpenFilePathBytes] = {};
  OpenFileRequest request = {path, nullptr, nullptr, nullptr, sizeof path, sizeof path, 0, nullptr};
  QueueFileAnswer(false, "part.nc", 3);
  GetOpenFN("Import ISO file", &request);
  QueueColorAnswer(kColorPickCancelled, 4);
  GetColorNr();
  // An empty sink ends the recording, and the warning after it must not show up in seen.
  RecordModalOutcomes(ModalOutcomeSink());
  WarnBox("Radius too small in line 8");

  // What each call must have left, in the order of the calls. line is 0 where the message names
  // none, and given is false for warnings, a no and a cancelled choice.
  struct Want {
    Kind kind;
    const char* text;
    uint64_t line;
    bool given;
  } wants[] = {
      {Kind::kQuestion, "Error on line 12\n\nContinue import?", 12, true},
      {Kind::kQuestion, "Error on line 40\n\nContinue import?", 40, false},
      {Kind::kWarning, "Radius too small", 7, false},
      {Kind::kWarning, "Error: Expected a number", 0, false},
      {Kind::kWarning, "Radius too small in line 0", 0, false},
      {Kind::kFile, "Import ISO file", 0, true},
      {Kind::kColor, "", 0, false},
  };
  // Asserted, since the loop uses i on both lists and seen[5] is read after it.
  ASSERT_EQ(seen.size(), sizeof wants / sizeof wants[0]);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, wants[i].kind) << i;
    EXPECT_EQ(seen[i].text, wants[i].text) << i;
    EXPECT_EQ(seen[i].line, wants[i].line) << i;
    EXPECT_EQ(seen[i].given, wants[i].given) << i;
  }
  EXPECT_EQ(seen[5].file, "part.nc");
}
