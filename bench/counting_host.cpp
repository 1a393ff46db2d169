// The counting host: see counting_host.h.
#include "bench/counting_host.h"

#include <cstring>

#include "shell/host.h"

namespace {

constexpr int32_t kAnyResult = 0;

// Nothing here sets these back to zero, so a second import in the same process would add to the
// figures of the first.
HostCounts counts;
bool digestAppends = false;
// Points at the module's own block, not at a copy: what is read through it is whatever the block
// holds at that moment.
const CommandBlock* registered = nullptr;
// Empty until SetFileAnswer is called, which must therefore come before the command that opens the
// file dialog.
char fileAnswer[kOpenFilePathBytes];
// Every append is copied here: the copy a host makes, without a store.
alignas(8) char appended[kFormStOutSize];
// Zero-filled at the start and handed out by address; whatever is written into it stays for the
// next GetHeaderAdr.
alignas(4) uint8_t header[256];
uint8_t hostWindow;

}  // namespace

const HostCounts& Counts() { return counts; }

const CommandBlock* RegisteredBlock() { return registered; }

void DigestAppends() { digestAppends = true; }

void SetFileAnswer(const char* path) {
  strncpy(fileAnswer, path, sizeof fileAnswer - 1);
  // strncpy adds no terminator when the path fills the room it is given, so the last byte is set
  // here; a longer path is cut short.
  fileAnswer[sizeof fileAnswer - 1] = '\0';
}

// ---- Commands and input ----------------------------------------------------

XPHOST int32_t XPCALL XPRegCmd(CommandBlock* block) {
  registered = block;
  // Only the address matters: it gives the block a window pointer that isn't null, and the byte
  // behind it is never read here.
  block->hostWindow = &hostWindow;
  return 1;
}

XPHOST int32_t XPCALL XPUnregCmd(CommandBlock*) {
  // From here on RegisteredBlock() gives null, so a caller must find its handlers and run them
  // before the module unregisters.
  registered = nullptr;
  return 1;
}

XPHOST int32_t XPCALL ReqData(DataRequest*) { return kAnyResult; }
XPHOST int32_t XPCALL CmdEnd(void) { return kAnyResult; }

// ---- Dialogs ---------------------------------------------------------------

XPHOST DialogHandle XPCALL DefDlg(const char*, int32_t, int32_t, DialogCallback, int32_t,
                                  int32_t) {
  return nullptr;
}
XPHOST int32_t XPCALL XPDlog(DialogHandle, void*, int32_t) { return 0; }
XPHOST void XPCALL RelDlg(DialogHandle) {}
XPHOST void XPCALL EDCTL(DialogHandle, int32_t, int32_t, int32_t, int32_t, void*, int32_t) {}
XPHOST void XPCALL CHKCTL(DialogHandle, int32_t, int32_t, int32_t, uint32_t*, uint32_t,
                          int32_t) {}
XPHOST void XPCALL RBCTL(DialogHandle, int32_t, int32_t, int32_t, int32_t*, int32_t, int32_t) {}
XPHOST void XPCALL LSTCTL(DialogHandle, int32_t, int32_t, int32_t, int32_t*, const char*,
                          DialogCallback, int32_t) {}
XPHOST void XPCALL BTNCTL(DialogHandle, int32_t, int32_t, int32_t, DialogCallback, int32_t) {}
XPHOST void XPCALL UpdCtl(int32_t) {}
XPHOST void XPCALL UpdCtlA(void) {}
XPHOST void XPCALL ClrLstStr(int32_t) {}
XPHOST void XPCALL AddLstStr(int32_t, const char*) {}
XPHOST int32_t XPCALL GetColorNr(void) { return -1; }

// ---- Messages, files, registry, text ---------------------------------------

XPHOST void XPCALL WarnBox(const char*) { ++counts.warnings; }

XPHOST int32_t XPCALL QuestBox(const char*) {
  ++counts.questions;
  return kAnswerYes;
}

XPHOST uint8_t XPCALL GetOpenFN(const char*, OpenFileRequest* request) {
  // The one added to the length takes the terminator along; SetFileAnswer has kept the whole
  // within kOpenFilePathBytes.
  memcpy(request->path, fileAnswer, strlen(fileAnswer) + 1);
  return 1;
}

// Nothing is stored: the module keeps its defaults.
XPHOST int32_t XPCALL RMGetValue(RegValueRequest*) { return 2; }
XPHOST int32_t XPCALL RMSetValue(RegValueRequest*) { return 0; }
XPHOST const char* XPCALL RscAdr(int32_t) { return "Software\\Bench\\"; }
// Ending the text at once leaves the caller an empty string to read instead of whatever its buffer
// held before.
XPHOST void XPCALL FormSt(const FormatSpec*, char* out) { out[0] = '\0'; }
XPHOST uint8_t XPCALL QKeyShift(void) { return 0; }
XPHOST uint8_t XPCALL QKeyCtrl(void) { return 0; }
XPHOST uint32_t XPCALL UpdGrid(void) { return 0; }
XPHOST void XPCALL NewCsrOrg(float, float) {}

// ---- Drawing database ------------------------------------------------------

XPHOST EntityHeader* XPCALL DLApnd(int32_t, const EntityHeader* record) {
  // Each append also raises exactly one of the six counts below, so those always add up to this
  // one.
  ++counts.appends;
  switch (record->kind) {
    case kKindLine: ++counts.lines; break;
    case kKindArc: ++counts.arcs; break;
    case kKindCircle: ++counts.circles; break;
    case kKindText: ++counts.texts; break;
    case kKindPoint: ++counts.points; break;
    default: ++counts.others; break;
  }
  // The length comes from the record itself, so it is capped at the buffer: a record longer than
  // kFormStOutSize is copied only up to that size.
  uint32_t length = record->length < sizeof appended ? record->length : sizeof appended;
  memcpy(appended, record, length);
  // Takes the caller's record, not the copy, which may have been cut short and would then give
  // another digest.
  if (digestAppends) counts.digest.Add(record);
  // Every append returns this same address, so a record reached through it lasts only until the
  // next append overwrites it.
  return reinterpret_cast<EntityHeader*>(appended);
}

// Reports nothing found and never calls the callback, since no entity is kept that could be
// scanned.
XPHOST int32_t XPCALL DLScan(int32_t, ScanCallback, uint32_t, void*, int32_t) { return 0; }
// No second record is made: the caller gets its own pointer back, and a change through it changes
// the original.
XPHOST EntityHeader* XPCALL DLClone(EntityHeader* entity) { return entity; }
XPHOST EntityHeader* XPCALL DLResize(EntityHeader* record, uint32_t) { return record; }
XPHOST void XPCALL DLDelete(EntityHeader*) {}
XPHOST void XPCALL DLUnErase(EntityHeader*) {}
XPHOST void XPCALL MarkUndo(void) {}
XPHOST void XPCALL MarkUndoAdd(void) {}

// The attributes of a new drawing: colour 7, layer 0, solid, the rest 0.
XPHOST void XPCALL GetCStuff(EntityHeader* record) {
  // Fields in front of attrByte keep what the caller put there; the clearing runs from attrByte to
  // the end of EntityHeader and stops short of any data behind it. The colour is set last so that
  // the 7 remains.
  constexpr size_t kFirst = offsetof(EntityHeader, attrByte);
  memset(reinterpret_cast<uint8_t*>(record) + kFirst, 0, sizeof(EntityHeader) - kFirst);
  record->color = 7;
}

XPHOST DrawingHeader* XPCALL GetHeaderAdr(void) {
  return reinterpret_cast<DrawingHeader*>(header);
}
XPHOST uint8_t XPCALL AskLayerFrozen(int32_t) { return 0; }

// ---- Screen ----------------------------------------------------------------

XPHOST void XPCALL EDraw(const EntityHeader*) {}
XPHOST void XPCALL EUndraw(const EntityHeader*) {}
XPHOST void XPCALL DLine2(const Line2*) {}

// ---- Geometry --------------------------------------------------------------
//
// The plane geometry is the stand-in's own (host/drawing/plane_geometry.cpp,
// linked in): the module's moves come out as the stand-in's. The entity
// geometry, which an import never calls, does nothing.

XPHOST int32_t XPCALL ECalPt2(const EntityHeader*, float, Point*) { return 0; }
XPHOST uint32_t XPCALL EClass(const EntityHeader*) { return 0; }
XPHOST uint32_t XPCALL EClassH(const EntityHeader*) { return 0; }
XPHOST float XPCALL EInfoLength(const EntityHeader*) { return 0.0f; }
