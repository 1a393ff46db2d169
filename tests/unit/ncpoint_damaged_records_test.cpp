// NCPOINT on records of the drawing that hold less than their fields say:
// a text without a NUL within its length, a text record too short for its
// fixed fields, a polyline whose nodeCount exceeds the nodes its length
// holds. Nothing past a record's own length may reach the label or the
// snap. Such records can't be drawn with `add`, so they are appended here
// byte by byte and the command is run as a session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/drawing/drawing.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"

namespace {

// A text record of `length` bytes at (x, y) holding `bytes` from offset 60,
// with no NUL added.
std::vector<uint8_t> TextBytes(uint32_t length, float x, float y,
                               const char* bytes) {
  std::vector<uint8_t> record(length > sizeof(TextEntity) ? length : sizeof(TextEntity), 0);
  auto text = reinterpret_cast<TextEntity*>(record.data());
  text->head.length = length;
  text->head.kind = kKindText;
  text->head.color = 7;
  text->position = {x, y};
  std::memcpy(text->text, bytes, std::strlen(bytes));
  return record;
}

// A polyline whose nodeCount says `claimed` nodes while its length holds
// only the given ones.
std::vector<uint8_t> ShortPolyline(uint16_t claimed, const std::vector<Point>& held) {
  std::vector<uint8_t> record(PolylineLength(held.size()), 0);
  auto polyline = reinterpret_cast<PolylineEntity*>(record.data());
  polyline->head.length = PolylineLength(held.size());
  polyline->head.kind = kKindPolyline;
  polyline->head.color = 7;
  polyline->nodeCount = claimed;
  std::memcpy(polyline->nodes, held.data(), held.size() * sizeof(Point));
  return record;
}

struct DamagedCase {
  const char* name;
  std::vector<std::vector<uint8_t>> records;  // appended in this order
  const char* firstPoint;                     // "X Y", given with Ctrl held
  const char* label;                          // the label's text as dumped
};

std::string RunLabel(const DamagedCase& c) {
  ResetHostState();
  for (const auto& record : c.records) {
    AddEntity(reinterpret_cast<const EntityHeader*>(record.data()));
  }
  std::string session = std::string("command NCPOINT\nhold ctrl\npoint ") +
                        c.firstPoint +
                        "\nrelease ctrl\npoint 50 50\nend\ndump\n";
  std::string transcript;
  CaptureTranscript(&transcript);
  int status = RunSessionText(c.name, session);
  CaptureTranscript(nullptr);
  EXPECT_EQ(status, 0) << c.name << "\n" << transcript;
  return transcript;
}

TEST(NcPointDamagedRecords, NothingPastARecordsLength) {
  ASSERT_TRUE(HostAttach());
  const DamagedCase cases[] = {
      // The four text bytes fill the record up to its length; a text read
      // on to a NUL would take the next record's bytes with it.
      {"unterminated",
       {TextBytes(64, 0, 0, "WXYZ"), TextBytes(63, 9, 9, "zzz")},
       "0 0", "\"WXYZ: 0.000, 0.000\""},
      // A kind 5 record that ends before its text: no text to put in front.
      {"text too short", {TextBytes(40, 0, 0, "")}, "0 0", "\"0.000, 0.000\""},
      // Five nodes claimed, two held: only (10, 10) and (20, 20) are
      // candidates, not what lies beyond the record.
      {"polyline too short", {ShortPolyline(5, {{10, 10}, {20, 20}})},
       "0 0", "\"10.000, 10.000\""},
  };
  for (const DamagedCase& c : cases) {
    std::string transcript = RunLabel(c);
    std::string labelLine = std::string("at 50 50 just 9 ") + c.label + "\n";
    EXPECT_NE(transcript.find(labelLine), std::string::npos)
        << c.name << ": no line ending in " << labelLine << transcript;
  }
  ResetHostState();
}

}  // namespace
