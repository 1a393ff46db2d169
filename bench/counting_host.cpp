// The counting host: see counting_host.h.
#include "bench/counting_host.h"

#include <cmath>
#include <cstring>

#include "shell/host.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kFullTurn = 360.0;
constexpr int32_t kAnyResult = 0;
// Circles within this part of their radii sum touch, as the stand-in has it.
constexpr double kTangentTolerance = 1e-6;

HostCounts counts;
const CommandBlock* registered = nullptr;
char fileAnswer[kOpenFilePathBytes];
// Every append is copied here: the copy a host makes, without a store.
alignas(8) char appended[kFormStOutSize];
alignas(4) uint8_t header[256];
uint8_t hostWindow;

}  // namespace

const HostCounts& Counts() { return counts; }

const CommandBlock* RegisteredBlock() { return registered; }

void SetFileAnswer(const char* path) {
  strncpy(fileAnswer, path, sizeof fileAnswer - 1);
  fileAnswer[sizeof fileAnswer - 1] = '\0';
}

// ---- Commands and input ----------------------------------------------------

XPHOST int32_t XPCALL XPRegCmd(CommandBlock* block) {
  registered = block;
  block->hostWindow = &hostWindow;
  return 1;
}

XPHOST int32_t XPCALL XPUnregCmd(CommandBlock*) {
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
  memcpy(request->path, fileAnswer, strlen(fileAnswer) + 1);
  return 1;
}

// Nothing is stored: the module keeps its defaults.
XPHOST int32_t XPCALL RMGetValue(RegValueRequest*) { return 2; }
XPHOST int32_t XPCALL RMSetValue(RegValueRequest*) { return 0; }
XPHOST const char* XPCALL RscAdr(int32_t) { return "Software\\Bench\\"; }
XPHOST void XPCALL FormSt(const FormatSpec*, char* out) { out[0] = '\0'; }
XPHOST uint8_t XPCALL QKeyShift(void) { return 0; }
XPHOST uint8_t XPCALL QKeyCtrl(void) { return 0; }
XPHOST uint32_t XPCALL UpdGrid(void) { return 0; }
XPHOST void XPCALL NewCsrOrg(float, float) {}

// ---- Drawing database ------------------------------------------------------

XPHOST EntityHeader* XPCALL DLApnd(int32_t, const EntityHeader* record) {
  ++counts.appends;
  switch (record->kind) {
    case kKindLine: ++counts.lines; break;
    case kKindArc: ++counts.arcs; break;
    case kKindCircle: ++counts.circles; break;
    case kKindText: ++counts.texts; break;
    case kKindPoint: ++counts.points; break;
    default: ++counts.others; break;
  }
  uint32_t length = record->length < sizeof appended ? record->length : sizeof appended;
  memcpy(appended, record, length);
  return reinterpret_cast<EntityHeader*>(appended);
}

XPHOST int32_t XPCALL DLScan(int32_t, ScanCallback, uint32_t, void*, int32_t) { return 0; }
XPHOST EntityHeader* XPCALL DLClone(EntityHeader* entity) { return entity; }
XPHOST EntityHeader* XPCALL DLResize(EntityHeader* record, uint32_t) { return record; }
XPHOST void XPCALL DLDelete(EntityHeader*) {}
XPHOST void XPCALL DLUnErase(EntityHeader*) {}
XPHOST void XPCALL MarkUndo(void) {}
XPHOST void XPCALL MarkUndoAdd(void) {}

// The attributes of a new drawing: colour 7, layer 0, solid, the rest 0.
XPHOST void XPCALL GetCStuff(EntityHeader* record) {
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

// ---- Geometry, by the C library --------------------------------------------

XPHOST float XPCALL Angle(float x1, float y1, float x2, float y2) {
  double degrees = std::atan2(double(y2) - y1, double(x2) - x1) * kDegreesPerRadian;
  float angle = float(degrees < 0 ? degrees + kFullTurn : degrees);
  return angle >= 360.0f ? 0.0f : angle;
}

XPHOST float XPCALL Dist2P(float x1, float y1, float x2, float y2) {
  return float(std::hypot(double(x2) - x1, double(y2) - y1));
}

XPHOST float XPCALL DistP2L(float x, float y, const Line2* line) {
  double dx = double(line->to.x) - line->from.x, dy = double(line->to.y) - line->from.y;
  double px = double(x) - line->from.x, py = double(y) - line->from.y;
  double length = std::hypot(dx, dy);
  return float(length == 0 ? std::hypot(px, py) : (dx * py - dy * px) / length);
}

// The same cases as the stand-in's: none, the touching point, or two.
XPHOST int32_t XPCALL IntCC2(const Circle2* c1, const Circle2* c2, Point* out) {
  double r1 = c1->radius, r2 = c2->radius;
  double dx = double(c2->center.x) - c1->center.x, dy = double(c2->center.y) - c1->center.y;
  double d = std::hypot(dx, dy);
  if (!std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(d) || r1 < 0 || r2 < 0 ||
      d == 0) {
    return 0;
  }
  double sum = r1 + r2, difference = std::fabs(r1 - r2), tolerance = kTangentTolerance * sum;
  if (d > sum + tolerance || d < difference - tolerance) return 0;
  double ux = dx / d, uy = dy / d, cx = c1->center.x, cy = c1->center.y;
  bool outside = std::fabs(d - sum) <= tolerance;
  bool inside = difference > tolerance && std::fabs(d - difference) <= tolerance;
  if (outside || inside) {
    double along = (outside || r1 >= r2) ? r1 : -r1;
    out[0] = Point{float(cx + ux * along), float(cy + uy * along)};
    return 1;
  }
  double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  double across = std::sqrt(std::fmax(0.0, r1 * r1 - along * along));
  double bx = cx + ux * along, by = cy + uy * along;
  out[0] = Point{float(bx - uy * across), float(by + ux * across)};
  out[1] = Point{float(bx + uy * across), float(by - ux * across)};
  return 2;
}

XPHOST float XPCALL ANorm(float angle) {
  double turn = std::fmod(double(angle), kFullTurn);
  if (turn <= 0) turn += kFullTurn;
  float normal = float(turn);
  return normal <= 0.0f ? 360.0f : normal;
}

XPHOST void XPCALL PConv(float cx, float cy, float r, float angle, Point* out) {
  double radians = angle / kDegreesPerRadian;
  *out = Point{float(cx + r * std::cos(radians)), float(cy + r * std::sin(radians))};
}

XPHOST int32_t XPCALL ECalPt2(const EntityHeader*, float, Point*) { return 0; }
XPHOST uint32_t XPCALL EClass(const EntityHeader*) { return 0; }
XPHOST uint32_t XPCALL EClassH(const EntityHeader*) { return 0; }
XPHOST float XPCALL EInfoLength(const EntityHeader*) { return 0.0f; }
XPHOST int32_t XPCALL FNSame2(const Point*, const Point*) { return 0; }
