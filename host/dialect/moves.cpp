#include "host/dialect/moves.h"

#include <algorithm>
#include <cmath>

#include "host/dialect/arcs.h"
#include "host/dialect/g_codes.h"

namespace {

constexpr int kMostRepeats = 10000;  // L of a drilling cycle, as far as it is drawn

Point OnXY(const Axes& at) { return {static_cast<float>(at.x), static_cast<float>(at.y)}; }

bool SameXY(const Axes& a, const Axes& b) {
  return static_cast<float>(a.x) == static_cast<float>(b.x) &&
         static_cast<float>(a.y) == static_cast<float>(b.y);
}

int IntegerOf(const NgcToken* word, int otherwise) {
  if (!word || !word->hasNumber || !(std::fabs(word->value) < 1e9)) return otherwise;
  return static_cast<int>(word->value < 0 ? word->value - 0.5 : word->value + 0.5);
}

// Where the axis words send the tool: in the program's coordinates
// (absolute or incremental), or in the machine's for G53.
Axes Target(const BlockWords& words, const Machine& m, bool machineFrame) {
  Axes target = m.position;
  for (int a = 0; a < 3; ++a) {
    const NgcToken* word = words.axis[a];
    if (!word) continue;
    double length = m.Length(*word);
    if (machineFrame) {
      target[a] = length;
    } else if (m.incremental) {
      target[a] = m.position[a] + length;
    } else {
      target[a] = length + m.Offset(a);
    }
  }
  return target;
}

void SetModes(const BlockWords& words, Machine* m) {
  for (int code : words) {
    if (code == 170 || code == 180 || code == 190) m->plane = code;
    if (code == 200) m->inches = true;
    if (code == 210) m->inches = false;
    if (int system = WorkOffsetOf(code)) m->system = system;
    if (code == 900) m->incremental = false;
    if (code == 910) m->incremental = true;
    if (code == 901) m->centresIncremental = false;
    if (code == 911) m->centresIncremental = true;
    if (code == 980) m->retractToR = false;
    if (code == 990) m->retractToR = true;
  }
}

// G10 L2 and L20: a work offset set, by its value or so that the tool
// stands at the given coordinates.
void SetWorkOffset(const BlockWords& words, Machine* m) {
  int kind = IntegerOf(words.l, 0);
  int system = IntegerOf(words.p, -1);
  if ((kind != 2 && kind != 20) || system < 0 || system > 9) return;
  if (system == 0) system = m->system;
  for (int a = 0; a < 3; ++a) {
    if (!words.axis[a]) continue;
    double length = m->Length(*words.axis[a]);
    m->workOffsets[system][a] = kind == 2 ? length : m->position[a] - m->g92[a] - length;
  }
  m->offsetSet[system] = true;
}

// G92: the tool's place becomes the given coordinates.
void SetG92(const BlockWords& words, Machine* m) {
  for (int a = 0; a < 3; ++a) {
    if (!words.axis[a]) continue;
    m->g92[a] = m->position[a] - m->workOffsets[m->system][a] - m->Length(*words.axis[a]);
  }
}

// G28, G30: through the given point, if any, to the home position, on
// the given axes or on all.
BlockMove GoHome(const BlockWords& words, const Axes& home, Machine* m) {
  BlockMove move;
  Axes start = m->position;
  Axes end = m->position;
  Axes via = Target(words, *m, false);
  for (int a = 0; a < 3; ++a) {
    if (words.axis[a] || !words.HasAxis()) end[a] = home[a];
  }
  m->position = end;
  if (SameXY(start, end) && SameXY(start, via)) return move;
  move.kind = BlockMove::Kind::kLine;
  move.moduleMotion = 0;
  move.end = OnXY(end);
  if (words.HasAxis() && !SameXY(via, start) && !SameXY(via, end)) move.through.push_back(OnXY(via));
  return move;
}

// A drilling cycle's block: a rapid move to each hole, L of them in G91.
BlockMove Drill(const BlockWords& words, Machine* m) {
  BlockMove move;
  double oldZ = m->position.z;
  if (words.r) {
    double r = m->Length(*words.r);
    m->cycleR = m->incremental ? oldZ + r : r + m->Offset(2);
  }
  int repeats = std::clamp(IntegerOf(words.l, 1), 1, kMostRepeats);
  Axes hole = m->position;
  for (int a = 0; a < 2; ++a) {
    if (!words.axis[a]) continue;
    double length = m->Length(*words.axis[a]);
    hole[a] = m->incremental ? m->position[a] + length : length + m->Offset(a);
  }
  for (int n = 0; n < repeats; ++n) {
    if (n > 0 && m->incremental) {
      for (int a = 0; a < 2; ++a) {
        if (words.axis[a]) hole[a] += m->Length(*words.axis[a]);
      }
    }
    move.holes.push_back(OnXY(hole));
  }
  move.kind = BlockMove::Kind::kLine;
  move.moduleMotion = 0;
  move.end = move.holes.back();
  move.through.assign(move.holes.begin(), move.holes.end() - 1);
  move.atRest = SameXY(m->position, hole) && repeats == 1;
  if (words.axis[2]) {
    double z = m->Length(*words.axis[2]);
    m->ReachZ(m->incremental ? m->cycleR + z : z + m->Offset(2));
  }
  m->position.x = hole.x;
  m->position.y = hole.y;
  m->position.z = m->retractToR ? m->cycleR : std::max(oldZ, m->cycleR);
  m->ReachZ(m->cycleR);
  return move;
}

// The plane's axes u and v, the axis of a helix, and the letters of the
// centre's offsets along u and v.
struct PlaneAxes {
  int u, v, helix;
  const NgcToken* BlockWords::*offsetU;
  const NgcToken* BlockWords::*offsetV;
};

PlaneAxes AxesOf(int plane) {
  if (plane == 180) return {2, 0, 1, &BlockWords::k, &BlockWords::i};
  if (plane == 190) return {1, 2, 0, &BlockWords::j, &BlockWords::k};
  return {0, 1, 2, &BlockWords::i, &BlockWords::j};
}

// How much shorter than half its chord an R may be and still give the
// half circle: 0.00005 in (0.00127 mm), as RS274/NGC controllers take it.
constexpr double kRadiusToleranceInches = 0.00005;
constexpr double kMillimetresPerInch = 25.4;

// The arc's centre: from R, or from the offsets (from the start, or as
// coordinates under G90.1). False when R can't reach the end.
bool Centre(const BlockWords& words, const PlaneAxes& axes, const Machine& m, PlaneArc* arc) {
  if (words.r) {
    double tolerance = kRadiusToleranceInches * (m.drawingInInches ? 1 : kMillimetresPerInch);
    return CentreOfRadius(arc->start, arc->end, m.Length(*words.r), arc->clockwise, tolerance,
                          &arc->centre);
  }
  const NgcToken* offsetU = words.*axes.offsetU;
  const NgcToken* offsetV = words.*axes.offsetV;
  double du = offsetU ? m.Length(*offsetU) : 0, dv = offsetV ? m.Length(*offsetV) : 0;
  if (m.centresIncremental) {
    arc->centre = {arc->start.u + du, arc->start.v + dv};
  } else {
    arc->centre = {du + m.Offset(axes.u), dv + m.Offset(axes.v)};
  }
  return true;
}

// The points where an arc of G18 or G19 turns back on XY, and its end.
void Project(const PlaneArc& arc, const PlaneAxes& axes, const Axes& start, const Axes& end,
             BlockMove* move) {
  double a0 = StartAngle(arc), sweep = SweepOf(arc);
  bool drawnIsU = axes.u < 2;  // G19: Y is u; G18: X is v
  for (double angle : TurningAngles(arc, drawnIsU)) {
    PlanePoint at = PointAt(arc, angle);
    double along = start[axes.helix] + (end[axes.helix] - start[axes.helix]) * (angle - a0) / sweep;
    Axes point;
    point[axes.u] = at.u;
    point[axes.v] = at.v;
    point[axes.helix] = along;
    move->through.push_back(OnXY(point));
  }
  move->projected = true;
}

BlockMove Arc(const BlockWords& words, bool machineFrame, Machine* m) {
  BlockMove move;
  Axes start = m->position;
  Axes end = Target(words, *m, machineFrame);
  PlaneAxes axes = AxesOf(m->plane);
  PlaneArc arc;
  arc.start = {start[axes.u], start[axes.v]};
  arc.end = {end[axes.u], end[axes.v]};
  arc.clockwise = m->motion == 20;
  arc.turns = IntegerOf(words.p, 1);
  m->position = end;
  move.kind = BlockMove::Kind::kLine;
  move.moduleMotion = 1;
  move.end = OnXY(end);
  move.endFromWords = !machineFrame;
  if (!Centre(words, axes, *m, &arc)) return move;  // drawn as the chord
  if (m->plane != 170) {
    Project(arc, axes, start, end, &move);
    return move;
  }
  move.kind = BlockMove::Kind::kArc;
  move.moduleMotion = arc.clockwise ? 2 : 3;
  move.centreX = arc.centre.u;
  move.centreY = arc.centre.v;
  return move;
}

BlockMove Straight(const BlockWords& words, bool machineFrame, Machine* m) {
  BlockMove move;
  m->position = Target(words, *m, machineFrame);
  if (!words.axis[0] && !words.axis[1]) return move;  // Z alone: nothing on XY
  move.kind = BlockMove::Kind::kLine;
  move.moduleMotion = m->motion == 0 ? 0 : 1;
  move.end = OnXY(m->position);
  move.endFromWords = true;
  return move;
}

// G4, G10, G28.1 and the others that take the block's axis words for
// themselves, or move on their own.
bool NonModal(const BlockWords& words, Machine* m, BlockMove* move) {
  bool any = false;  // most blocks hold none of them: their codes looked at once
  for (int code : words) {
    any = any || code == 100 || (code >= 280 && code <= 301) || (code >= 920 && code <= 923);
  }
  if (!any) return false;
  if (words.Has(100)) {
    SetWorkOffset(words, m);
    return true;
  }
  if (words.Has(920)) {
    SetG92(words, m);
    return true;
  }
  if (words.Has(921) || words.Has(922)) {
    m->g92 = Axes();
    return true;
  }
  if (words.Has(281)) m->home28 = m->position;
  if (words.Has(301)) m->home30 = m->position;
  if (words.Has(281) || words.Has(301) || words.Has(923)) return true;
  if (words.Has(280) || words.Has(300)) {
    *move = GoHome(words, words.Has(280) ? m->home28 : m->home30, m);
    return true;
  }
  return false;
}

}  // namespace

bool BlockWords::Has(int code) const {
  return std::find(begin(), end(), code) != end();
}

void SortWords(const NgcLine& line, BlockWords* words) {
  *words = BlockWords();
  for (const NgcToken& token : line.tokens) {
    if (token.kind != TokenKind::kWord || token.computed || !token.hasNumber) continue;
    switch (token.letter) {
      case 'X': words->axis[0] = &token; break;
      case 'Y': words->axis[1] = &token; break;
      case 'Z': words->axis[2] = &token; break;
      case 'I': words->i = &token; break;
      case 'J': words->j = &token; break;
      case 'K': words->k = &token; break;
      case 'R': words->r = &token; break;
      case 'L': words->l = &token; break;
      case 'P': words->p = &token; break;
      case 'G':
        if (words->gCount < BlockWords::kMostGCodes) words->gCodes[words->gCount++] = GCodeOf(token);
        break;
      default: break;
    }
  }
}

BlockMove RunBlock(const BlockWords& words, Machine* m) {
  SetModes(words, m);
  BlockMove move;
  if (NonModal(words, m, &move)) return move;
  for (int code : words) {
    if (IsMotionCode(code)) m->motion = code;
  }
  if (!words.HasAxis() && !(m->motion >= 20 && m->motion <= 30 && (words.i || words.j || words.k))) {
    return move;
  }
  bool machineFrame = words.Has(530);
  if (IsCycleCode(m->motion)) return machineFrame ? move : Drill(words, m);
  if (m->motion == 800) return move;  // axis words without a motion: refused by the controller
  bool arc = m->motion == 20 || m->motion == 30;
  BlockMove drawn = arc ? Arc(words, machineFrame, m) : Straight(words, machineFrame, m);
  if (machineFrame) return arc ? drawn : BlockMove();  // machine coordinates: not drawn as a move
  if (words.axis[2]) m->ReachZ(m->position.z);
  return drawn;
}
