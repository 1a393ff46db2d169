// NCPOINT: the command, its completion and drag callbacks.
//
// The first point names the label (snapped with Ctrl to the nearest
// characteristic point); each further point becomes a node of the leader,
// corrected to a horizontal or vertical leg when ortho is on (Shift inverts
// it). When the input ends, the leader and the label at its end are
// appended under one undo mark.
#include "label/ncpoint.h"

#include <cassert>
#include <cmath>

#include "records/text_record.h"
#include "shell/command_block.h"
#include "shell/host.h"

namespace {

const char kFirstPointPrompt[] = "ID point (CTRL=Closest point):";
const char kNextPointPrompt[] = "Next point (SHIFT=Invert ortho status):";
const char kLabelFormatText[] = "!01, !02";

// The two prompts, one element each request points at.
const char* const pointPrompts[2] = {kFirstPointPrompt, kNextPointPrompt};

constexpr uint32_t kPointInputFlags = 0x10000000;
constexpr uint32_t kFirstPointDragMode = 3;
constexpr uint8_t kLabelDecimalsAtLoad = 2;

}  // namespace

Point pointAnswer = {0.0f, 0.0f};

LeaderRecord leaderRecord = {
    {kPolylineHeadLength, kKindPolyline, 1, 0, 0, {}, 0, 0, 0, 0, {}},
    0, 0, 0.0f, 0.0f, 0, 0, 0, {}, {},
};

float labelX = 0.0f;
float labelY = 0.0f;

FormatSpec labelFormat = {
    kLabelFormatText,
    {
        {&labelX, kFormatFloat, 0, 1, kLabelDecimalsAtLoad},
        {&labelY, kFormatFloat, 0, 1, kLabelDecimalsAtLoad},
    },
    0,
};

DataRequest firstPointRequest = {
    kDataRequestLength, kInputPoint, kPointInputFlags, kRequestHostByte,
    &pointAnswer, &pointPrompts[0], kFirstPointDragMode, NcPointEntered, {},
};

DataRequest nextPointRequest = {
    kDataRequestLength, kInputPoint, kPointInputFlags, kRequestHostByte,
    &pointAnswer, &pointPrompts[1],
    reinterpret_cast<uint32_t>(NcPointDrag), NcPointEntered, {},
};

Point lastCursor = {0.0f, 0.0f};
int32_t latchedShift = 0;

namespace {

// The leader's newest node; there is one from the first point on.
const Point& LastNode() {
  assert(leaderRecord.nodeCount > 0);
  return leaderRecord.nodes[leaderRecord.nodeCount - 1];
}

// Ortho applies when exactly one holds: the host's ortho mode, Shift.
bool OrthoApplies(int32_t shift) {
  bool orthoOn = (UpdGrid() & kGridOrtho) != 0;
  return orthoOn != (shift == 1);
}

// Makes the leg from `last` to *p horizontal or vertical, whichever it is
// closer to; a leg at exactly 45 degrees becomes horizontal.
void CorrectOrtho(Point* p, const Point& last) {
  double dx = std::fabs(static_cast<double>(last.x) - p->x);
  double dy = std::fabs(static_cast<double>(last.y) - p->y);
  if (dy <= dx) {
    p->y = last.y;
  } else {
    p->x = last.x;
  }
}

// Justification of the label: to the right of its position, or to its left
// when the leader's last leg comes from the right.
uint16_t JustificationAwayFrom(float legStartX, float labelAtX) {
  return legStartX > labelAtX ? kJustifyLeftOfPoint : kJustifyRightOfPoint;
}

void PrepareLeader() {
  GetCStuff(&leaderRecord.head);
  leaderRecord.head.kind = kKindPolyline;
  leaderRecord.head.attrByte = 1;
  leaderRecord.polyOption1 = 0;
  leaderRecord.polyOption2 = 0;
  leaderRecord.polyValue = 0.0f;
  leaderRecord.nodeCount = 0;
  leaderRecord.closedFlag = 0;
}

void PrepareLabel(const DrawingHeader* header) {
  GetCStuff(&textRecord.head);
  textRecord.head.kind = kKindText;
  textRecord.textSetting1 = header->currentTextSetting1;
  textRecord.textSetting2 = header->currentTextSetting2;
  textRecord.textSetting3 = header->currentTextSetting3;
  textRecord.textSetting4 = header->currentTextSetting4;
  textRecord.textSetting5 = kTextSetting5;
  textRecord.textSetting6 = header->currentTextSetting6;
  textRecord.textSetting7 = 0;
}

// The label's characters, never counting past the buffer's last byte,
// which is made the NUL when nothing earlier is.
uint32_t LabelLength() {
  uint32_t n = 0;
  while (n < kTextCapacity - 1 && textRecord.text[n] != '\0') ++n;
  textRecord.text[n] = '\0';
  return n;
}

// The label text is fixed at the first point: its coordinates, then every
// text standing there put in front.
void FixLabelText(Point* p) {
  if (QKeyCtrl() != 0) SnapToClosestPoint(p);
  labelX = p->x;
  labelY = p->y;
  static_assert(sizeof(textRecord.text) >= kFormStOutSize, "FormSt's text fits");
  FormSt(&labelFormat, textRecord.text);
  textRecord.head.length = TextLength(LabelLength());
  DLScan(0, PrefixTextsAtPoint, kScanDrawing, p, 0);
}

// Makes p the newest node; once nine are there, it replaces the ninth.
void AddNode(const Point& p) {
  if (leaderRecord.nodeCount == kLeaderMaxNodes) {
    leaderRecord.nodeCount = kLeaderMaxNodes - 1;
  }
  leaderRecord.nodes[leaderRecord.nodeCount] = p;
  ++leaderRecord.nodeCount;
  leaderRecord.spanCount = static_cast<float>(leaderRecord.nodeCount - 1);
  leaderRecord.head.length = PolylineLength(leaderRecord.nodeCount);
}

// The end of the input: a leader of two or more nodes and its label go
// into the drawing as one undo step; with fewer, nothing does.
int32_t FinishLeader() {
  uint16_t n = leaderRecord.nodeCount;
  if (n >= 2) {
    MarkUndoAdd();
    DLApnd(0, &leaderRecord.head);
    EDraw(&leaderRecord.head);
    textRecord.justification =
        JustificationAwayFrom(leaderRecord.nodes[n - 2].x, LastNode().x);
    textRecord.position = pointAnswer;
    DLApnd(0, &textRecord.head);
    EDraw(&textRecord.head);
  }
  return CmdEnd();
}

}  // namespace

int32_t XPCALL NcPointCmd(void) {
  const DrawingHeader* header = GetHeaderAdr();
  PrepareLeader();
  PrepareLabel(header);
  labelFormat.slots[0].decimals = header->numberDecimals;
  labelFormat.slots[1].decimals = header->numberDecimals;
  return ReqData(&firstPointRequest);
}

// The host leaves the last point given in pointAnswer when the input ends,
// so the ortho correction then finds a zero leg and changes nothing.
int32_t XPCALL NcPointEntered(int32_t endFlag, int32_t /*unused1*/,
                              int32_t /*unused2*/) {
  if (leaderRecord.nodeCount != 0 && OrthoApplies(QKeyShift())) {
    CorrectOrtho(&pointAnswer, LastNode());
  }
  if (endFlag != 0) return FinishLeader();
  if (leaderRecord.nodeCount == 0) FixLabelText(&pointAnswer);
  AddNode(pointAnswer);
  NewCsrOrg(pointAnswer.x, pointAnswer.y);
  return ReqData(&nextPointRequest);
}

// Shows the leader so far, the label at the cursor and the rubber band of
// the next leg; the drawing itself is not touched. Shift is sampled only
// when the cursor has moved, so repeated calls at one position agree.
int32_t XPCALL NcPointDrag(float x, float y, int32_t /*unused1*/,
                           int32_t /*unused2*/) {
  if (x != lastCursor.x || y != lastCursor.y) {
    latchedShift = QKeyShift();
    lastCursor = {x, y};
  }
  if (leaderRecord.nodeCount > 1) EDraw(&leaderRecord.head);
  const Point last = LastNode();
  textRecord.justification = JustificationAwayFrom(last.x, x);
  Point cursor = {x, y};
  if (OrthoApplies(latchedShift)) CorrectOrtho(&cursor, last);
  textRecord.position = cursor;
  EDraw(&textRecord.head);
  const Line2 band = {last, cursor};
  DLine2(&band);
  return kDragResult;
}
