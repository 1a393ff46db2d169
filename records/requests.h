// Records the module hands to the host's prompting, registry, formatting and
// file-dialog services, the drawing header fields it reads, and the callback
// forms the host calls back. Packed, little-endian, 32-bit pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/entities.h"
#include "shell/callconv.h"

// Called once per request when the user has given the input (endFlag 0) or
// ended or cancelled it (non-zero). Returns what its last host call returned.
typedef int32_t(XPCALL* CompletionCallback)(int32_t endFlag, int32_t unused1,
                                            int32_t unused2);
// Called while the cursor moves during a point request; always returns 7.
typedef int32_t(XPCALL* DragCallback)(float x, float y, int32_t unused1,
                                      int32_t unused2);
// Called by DLScan for each visited entity; 0 lets the scan go on.
typedef int32_t(XPCALL* ScanCallback)(int32_t unused, EntityHeader* entity,
                                      void* userData);
// Dialog init, button and list selection callbacks; return 0.
typedef int32_t(XPCALL* DialogCallback)(void);

enum : uint32_t {
  kInputPoint = 0,
  kInputText = 2,
  kInputSelection = 3,
};

constexpr int32_t kDragResult = 7;

#pragma pack(push, 1)

// DataRequest, 49 bytes, handed to ReqData:
//   OFF SIZE FIELD       MEANING
//    0   4   length      49
//    4   4   inputKind   0 a point, 2 a typed text, 3 a selection
//    8   4   inputFlags  flag word for the host
//   12   1   hostByte    always 2
//   13   4   answer      text buffer (kind 2), point (kind 0), null (kind 3)
//   17   4   prompt      pointer to a pointer to the prompt text
//   21   4   dragMode    a small mode number or the address of a DragCallback
//   25   4   completion  the CompletionCallback
//   29  20   spare       zero
struct DataRequest {
  uint32_t length;
  uint32_t inputKind;
  uint32_t inputFlags;
  uint8_t hostByte;
  void* answer;
  const char* const* prompt;
  uint32_t dragMode;
  CompletionCallback completion;
  uint8_t spare[20];
};
static_assert(sizeof(DataRequest) == 49, "DataRequest is 49 bytes");
static_assert(offsetof(DataRequest, answer) == 13, "answer at 13");
static_assert(offsetof(DataRequest, prompt) == 17, "prompt at 17");
static_assert(offsetof(DataRequest, dragMode) == 21, "dragMode at 21");
static_assert(offsetof(DataRequest, completion) == 25, "completion at 25");

constexpr uint32_t kDataRequestLength = sizeof(DataRequest);
constexpr uint8_t kRequestHostByte = 2;

// RegValueRequest, 32 bytes, handed to RMGetValue and RMSetValue:
//   OFF SIZE FIELD        MEANING
//    0   4   rootKey      0x80000001 (HKEY_CURRENT_USER)
//    4   4   keyPath      key path below the root, ending in a backslash
//    8   4   valueName    "Options" or "ExplOpt"
//   12   4   data         the settings record
//   16   4   capacity     size of the record
//   20   4   regType      3 (REG_BINARY)
//   24   4   writeLength  bytes to write; 0 for reads
//   28   4   spareWord    0
struct RegValueRequest {
  uint32_t rootKey;
  const char* keyPath;
  const char* valueName;
  void* data;
  uint32_t capacity;
  uint32_t regType;
  uint32_t writeLength;
  uint32_t spareWord;
};
static_assert(sizeof(RegValueRequest) == 32, "RegValueRequest is 32 bytes");

constexpr uint32_t kHkeyCurrentUser = 0x80000001u;
constexpr uint32_t kRegBinary = 3;

// FormatSlot, 8 bytes: 0 value (pointer), 4 valueType (9 = f32),
// 5 option1 (0), 6 option2 (1), 7 decimals.
struct FormatSlot {
  const void* value;
  uint8_t valueType;
  uint8_t option1;
  uint8_t option2;
  uint8_t decimals;
};
static_assert(sizeof(FormatSlot) == 8, "FormatSlot is 8 bytes");

constexpr uint8_t kFormatFloat = 9;

// FormatSpec, handed to FormSt: the format text, then one slot a value, then
// a 32-bit zero where the next slot's value would stand. In the format, "!"
// and two digits stand for the value of the slot with that 1-based number.
// The module's only one has two slots: 24 bytes.
struct FormatSpec {
  const char* format;
  FormatSlot slots[2];
  uint32_t endOfSlots;
};
static_assert(sizeof(FormatSpec) == 24, "the label format is 24 bytes");

// OpenFileRequest, 32 bytes, handed to GetOpenFN with the dialog title:
//   OFF SIZE FIELD       VALUE
//    0   4   path        the buffer that receives the chosen path
//    4   4   auxResult   a 32-bit variable the module never reads
//    8   4   fileType    "ISO"
//   12   4   filter      "All files\0*.*\0\0"
//   16   4   hostValue1  4096, the bytes of `path`
//   20   4   hostValue2  4096, the same
//   24   4   hostValue3  1
//   28   4   actionText  "Load"
struct OpenFileRequest {
  char* path;
  uint32_t* auxResult;
  const char* fileType;
  const char* filter;
  uint32_t hostValue1;
  uint32_t hostValue2;
  uint32_t hostValue3;
  const char* actionText;
};
static_assert(sizeof(OpenFileRequest) == 32, "OpenFileRequest is 32 bytes");
// The path buffer: a path of at most 255 characters and its NUL.
constexpr uint32_t kOpenFilePathBytes = 256;

// The fields of the host's drawing header that the module reads:
//   OFF SIZE FIELD                 GOES TO
//   65   1   numberDecimals        decimals of the label's format slots
//   70   2   currentTextSetting1   textSetting1 of the label
//   72   4   currentTextSetting2   textSetting2
//   76   4   currentTextSetting3   textSetting3
//   84   4   currentTextSetting4   textSetting4
//   90   2   currentTextSetting6   textSetting6
// The host's header is longer; the rest belongs to the host.
struct DrawingHeader {
  uint8_t hostBytes0[65];
  uint8_t numberDecimals;
  uint8_t hostBytes66[4];
  uint16_t currentTextSetting1;
  float currentTextSetting2;
  float currentTextSetting3;
  uint8_t hostBytes80[4];
  float currentTextSetting4;
  uint8_t hostBytes88[2];
  uint16_t currentTextSetting6;
};
static_assert(offsetof(DrawingHeader, numberDecimals) == 65, "decimals at 65");
static_assert(offsetof(DrawingHeader, currentTextSetting1) == 70, "at 70");
static_assert(offsetof(DrawingHeader, currentTextSetting2) == 72, "at 72");
static_assert(offsetof(DrawingHeader, currentTextSetting3) == 76, "at 76");
static_assert(offsetof(DrawingHeader, currentTextSetting4) == 84, "at 84");
static_assert(offsetof(DrawingHeader, currentTextSetting6) == 90, "at 90");
static_assert(sizeof(DrawingHeader) == 92, "the fields read end at 92");

#pragma pack(pop)

// DLScan masks.
constexpr uint32_t kScanDrawing = 0x42000;    // the entities of the drawing
constexpr uint32_t kScanSelection = 0x11000;  // the selection just made

// EDCTL type codes.
enum : int32_t {
  kEditText = 0,     // NUL-terminated text in a buffer of width + 1 bytes
  kEditByte = 1,     // u8
  kEditInt = 3,      // i32
  kEditIntAlt = 5,   // i32
  kEditFloat = 9,    // f32
};
