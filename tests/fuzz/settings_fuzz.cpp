// Fuzz target: stored settings of any bytes and any length, as an older or
// damaged version may have left "Options" and "ExplOpt". After the load,
// an import, the ISOOPT dialog worked by the input, a second import and
// EXPL run on them.
//
// The input, front to back:
//   u16  length of "Options" (0xFFFF: none stored), then its bytes
//   u8   length of "ExplOpt" (0xFF: none stored), then its bytes
//   u8   bits 0-1 the program imported, bit 2 every question answered No,
//        bit 3 the dialog ends with Cancel (else OK), bit 4 ISOOPT opened a
//        second time at the end, bit 5 EXPLOPT shown and confirmed as it
//        stands before EXPL, bit 6 the host's own key path made long
//        after the load (below)
//   u8   which of the first 8 objects of the drawing EXPL gets (bit 0 the
//        first; none set: only the first), so that one input explodes a
//        few objects, not the whole program
//   u8   the length of that key path: 200 to 263 characters, around the
//        longest that still leaves room for the settings key
//   then one action of the dialog a byte (below), each taking the bytes it
//   needs; at most kMaxActions of them.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/drawing/store.h"
#include "host/registry/registry.h"
#include "records/settings.h"
#include "shell/settings_storage.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr uint16_t kNoOptions = 0xFFFF;
constexpr uint8_t kNoExplOpt = 0xFF;
constexpr int kMaxActions = 48;
constexpr size_t kMaxFieldText = 8;
constexpr size_t kShortestLongKey = 200;

// Small programs with words of every kind that a rule code can name.
const char* const kPrograms[4] = {
    "%\nN10 G0 X0 Y0 T1 M6 S1000\nG81 X10. Y10. Z-5. R1. F100.\nX20.\nG80 G1 X30. "
    "H2 D1\nG2 X40. Y0 R10.\nG3 X50. Y0 I5. J0\nM30\n",
    "O1234\nT2 M3\nG1 X1. Y1.\nL3 P4 G91 X1.\nG90 G92 X0 Y0\nG1 X5. Y5.\nM5\n",
    "G0 X0 Y0\nG1 X100 Y0\nG1 X100 Y100\nG2 X0 Y100 I-50 J0\n",
    "",
};

enum Action : uint8_t {
  kAdd,
  kDelete,
  kUp,
  kDown,
  kPick,
  kSetRowField,
  kSetDotField,
  kSetDivisor,
  kCheck,
  kBrowse,
  kShow,
  kActionKinds,
};

const char* const kListButtons[4] = {"click 1014\n", "click 1013\n", "click 1011\n",
                                     "click 1012\n"};
// The edit row's five codes and colour, and the two dot rules.
const int kRowFields[6] = {1015, 1016, 1017, 1018, 1019, 1020};
const int kDotFields[6] = {1024, 1025, 1026, 1027, 1028, 1029};
const int kBrowseButtons[3] = {1021, 1022, 1023};

std::string FieldText(FuzzBytes* in) {
  return TextWord(TakeText(in, TakeByte(in) % (kMaxFieldText + 1)));
}

std::string SetLine(int field, FuzzBytes* in) {
  return "set " + std::to_string(field) + " " + FieldText(in) + "\n";
}

std::string BrowseLines(FuzzBytes* in) {
  uint8_t which = TakeByte(in);
  uint8_t color = TakeByte(in);
  std::string pick = (which & 0x80) ? "colorpick cancel\n"
                                    : "colorpick " + std::to_string(color) + "\n";
  return pick + "click " + std::to_string(kBrowseButtons[(which & 0x7F) % 3]) + "\n";
}

std::string ActionLines(uint8_t action, FuzzBytes* in) {
  switch (action % kActionKinds) {
    case kAdd:
    case kDelete:
    case kUp:
    case kDown:
      return kListButtons[action % kActionKinds];
    case kPick:
      return "pick 1010 " + std::to_string(TakeByte(in) % 16) + "\n";
    case kSetRowField:
      return SetLine(kRowFields[TakeByte(in) % 6], in);
    case kSetDotField:
      return SetLine(kDotFields[TakeByte(in) % 6], in);
    case kSetDivisor:
      return SetLine(1009, in);
    case kCheck: {
      uint8_t bits = TakeByte(in);
      return std::string("check ") + ((bits & 1) ? "1007" : "1008") +
             ((bits & 2) ? " on\n" : " off\n");
    }
    case kBrowse:
      return BrowseLines(in);
    default:
      return "show\n";
  }
}

std::string DialogLines(FuzzBytes* in, bool cancel) {
  std::string lines = "command ISOOPT\n";
  for (int i = 0; i < kMaxActions && BytesLeft(*in) > 0; ++i) {
    lines += ActionLines(TakeByte(in), in);
  }
  return lines + (cancel ? "click 2\n" : "click 1\n");
}

// The ids of the chosen objects among the first 8 of the drawing.
std::string ExplodeLines(uint8_t chosen) {
  std::string ids;
  int seen = 0;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live() || seen == 8) continue;
    if ((chosen & (1 << seen)) || (chosen == 0 && seen == 0)) {
      ids += " " + std::to_string(entry.id);
    }
    ++seen;
  }
  if (ids.empty()) return "command EXPL\ncancel\n";
  return "command EXPL\nselect" + ids + "\n";
}

// What the dialog left in the registry. OK stores all 563 bytes of the live
// record; Cancel puts the stored bytes back over the record's start, as
// many as are stored (none when nothing is). Nothing is stored or read
// when the host's key path leaves no room for the settings key.
void CheckStoredOptions(bool confirmed) {
  FormatSettingsKey();
  if (settingsKey[0] == '\0') return;
  RegistryValue stored;
  bool found = StoreGet(settingsKey, "Options", &stored);
  if (confirmed && (!found || stored.data.size() != sizeof(ImportOptions))) {
    FailInput("OK did not store the whole record");
  }
  size_t n = found ? std::min(stored.data.size(), sizeof(ImportOptions)) : 0;
  if (n != 0 && memcmp(&importOptions, stored.data.data(), n) != 0) {
    FailInput(confirmed ? "OK stored another record than the live one"
                        : "Cancel did not put the stored record back");
  }
}

void StoreValueFromInput(FuzzBytes* in, const char* name, size_t length, bool absent) {
  std::string bytes = TakeText(in, length);
  if (!absent) StoreSettingsValue(name, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BeginFuzzInput();
  ResetIsoDialogState();
  FuzzBytes in = MakeFuzzBytes(data, size);
  uint16_t optionsLength = TakeU16(&in);
  StoreValueFromInput(&in, "Options", optionsLength, optionsLength == kNoOptions);
  uint8_t explLength = TakeByte(&in);
  StoreValueFromInput(&in, "ExplOpt", explLength, explLength == kNoExplOpt);
  uint8_t flags = TakeByte(&in);
  uint8_t chosen = TakeByte(&in);
  uint8_t keyLength = TakeByte(&in);
  LoadStoredSettings();

  if (flags & 64) {
    RunFuzzSession("hostkey " + std::string(kShortestLongKey + keyLength % 64, 'K') + "\n");
  }
  std::string answers = (flags & 4) ? "answer always no\n" : "answer always yes\n";
  std::string import = "file " + ProgramFilePath(kPrograms[flags & 3]) + "\ncommand ISO\n";
  bool cancel = (flags & 8) != 0;
  if (RunFuzzSession(answers + import + DialogLines(&in, cancel))) CheckStoredOptions(!cancel);
  RunFuzzSession(answers + import);
  if (flags & 32) RunFuzzSession("command EXPLOPT\nshow\nclick 1\n");
  RunFuzzSession(ExplodeLines(chosen));
  if (flags & 16) RunFuzzSession("command ISOOPT\nshow\nclick 2\n");
  CheckRecordsFrom(1);
  EndFuzzInput();
  return 0;
}
