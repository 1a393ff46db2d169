// The host's drawing database: stored records stay where they are, clone,
// resize, delete and un-erase keep the ids straight, undo steps restore the
// drawing, and scans visit what they should.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <dxflib/dl_dxf.h>
#include <dxflib/dl_writer_ascii.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/file.h"
#include "host/files/colors.h"
#include "host/drawing/drawing.h"
#include "host/files/dxf_writer.h"
#include "host/files/files.h"
#include "host/files/picture.h"
#include "host/base/transcript.h"
#include "shell/host.h"

namespace {

class HostDrawing : public ::testing::Test {
 protected:
  void SetUp() override { ResetDrawing(); }
  void TearDown() override { ResetDrawing(); }
};

LineEntity LineRecord(float x1, float y1, float x2, float y2) {
  LineEntity line;
  std::memset(&line, 0, sizeof line);
  line.head.length = sizeof line;
  line.head.kind = kKindLine;
  line.start = {x1, y1};
  line.end = {x2, y2};
  return line;
}

EntityHeader* Append(float x) {
  LineEntity line = LineRecord(x, 0, x, 1);
  return DLApnd(0, &line.head);
}

// The ids of what a scan visits, as DescribeEntity names them.
struct Visits {
  std::vector<std::string> ids;
  int stopAfter = 0;       // return non-zero at that visit (0: never)
  bool appendEach = false; // append a record at each visit
  EntityHeader* deleteAtFirst = nullptr;
};

int32_t XPCALL Visit(int32_t, EntityHeader* entity, void* user) {
  Visits* visits = static_cast<Visits*>(user);
  std::string text = DescribeEntity(entity);
  visits->ids.push_back(text.substr(0, text.find(' ')));
  if (visits->appendEach) Append(100);
  if (visits->deleteAtFirst) {
    DLDelete(visits->deleteAtFirst);
    visits->deleteAtFirst = nullptr;
  }
  return static_cast<int>(visits->ids.size()) == visits->stopAfter ? 5 : 0;
}

std::vector<std::string> Scan(uint32_t mask, Visits visits = Visits()) {
  DLScan(0, Visit, mask, &visits, 0);
  return visits.ids;
}

using Ids = std::vector<std::string>;

// Without room made ahead, with room for fewer records than come or for
// more, and again in a drawing cleared after such room was made.
TEST_F(HostDrawing, StoredRecordsStayWhereTheyAre) {
  for (uint64_t expected : {0u, 20000u, 20000u, 1000000u}) {
    ResetDrawing();
    ExpectEntities(expected);
    std::vector<EntityHeader*> stored;
    for (int i = 0; i < 100000; ++i) stored.push_back(Append(float(i)));
    for (int i = 0; i < 100000; i += 997) {
      const LineEntity* line = reinterpret_cast<const LineEntity*>(stored[i]);
      ASSERT_EQ(line->start.x, float(i)) << expected;
      ASSERT_EQ(DescribeEntity(stored[i]).substr(0, 1 + std::to_string(i + 1).size() + 1),
                "#" + std::to_string(i + 1) + " ")
          << expected;
    }
    EXPECT_EQ(LiveEntityCount(), 100000u);
    EXPECT_EQ(LiveRecordBytes(), 100000u * 44);
  }
  // A copy in the module's own memory is not the stored record.
  LineEntity own = LineRecord(1, 2, 3, 4);
  EXPECT_EQ(DescribeEntity(&own.head), "#- line color 0 layer 0 style 0 from 1 2 to 3 4");
}

TEST_F(HostDrawing, CloneResizeDeleteAndUnErase) {
  EntityHeader* first = Append(1);
  Append(2);
  EntityHeader* copy = DLClone(first);
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#2", "#3"}));  // #1 erased, copy is #3
  EXPECT_EQ(DescribeEntity(copy), "#3 line color 0 layer 0 style 0 from 1 0 to 1 1");

  EntityHeader* longer = DLResize(copy, 60);
  EXPECT_EQ(DescribeEntity(copy).substr(0, 2), "#-");  // the old storage
  EXPECT_ANY_THROW(DLResize(copy, 60));                // is no record any more
  EXPECT_EQ(DescribeEntity(longer).substr(0, 2), "#3");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(longer);
  EXPECT_EQ(reinterpret_cast<const LineEntity*>(longer)->end.y, 1.0f);
  for (int i = 44; i < 60; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EntityHeader* shorter = DLResize(longer, 30);
  EXPECT_EQ(shorter->kind, kKindLine);
  EXPECT_EQ(DescribeEntity(shorter), "#3 kind 2 length 44");  // too short for a line

  DLUnErase(first);
  DLDelete(shorter);
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#1", "#2"}));
  EXPECT_EQ(Append(9) != nullptr, true);
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#1", "#2", "#4"}));  // ids never reused
}

TEST_F(HostDrawing, RefusesRecordsARealHostWouldRefuse) {
  LineEntity line = LineRecord(0, 0, 1, 1);
  line.head.length = 27;
  EXPECT_ANY_THROW(DLApnd(0, &line.head));
  line.head.length = 1000001;
  EXPECT_ANY_THROW(DLApnd(0, &line.head));
  line.head.length = 44;
  EXPECT_ANY_THROW(DLClone(&line.head));  // not in the drawing
  EntityHeader* stored = DLApnd(0, &line.head);
  EXPECT_ANY_THROW(DLResize(stored, 27));
  EXPECT_ANY_THROW(DLResize(stored, 1000001));
  EXPECT_EQ(LiveEntityCount(), 1u);
}

TEST_F(HostDrawing, UndoTakesBackEachStep) {
  EXPECT_FALSE(UndoLastStep());
  EntityHeader* first = Append(1);
  MarkUndoAdd();
  Append(2);
  Append(3);
  MarkUndo();
  EntityHeader* copy = DLClone(first);
  EntityHeader* resized = DLResize(copy, 100);
  DLDelete(DLClone(resized));
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#2", "#3"}));

  ASSERT_TRUE(UndoLastStep());
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#1", "#2", "#3"}));
  EXPECT_EQ(DescribeEntity(first), "#1 line color 0 layer 0 style 0 from 1 0 to 1 1");
  ASSERT_TRUE(UndoLastStep());
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#1"}));
  EXPECT_FALSE(UndoLastStep());
  Append(4);
  EXPECT_EQ(Scan(kScanDrawing), (Ids{"#1", "#6"}));
}

TEST_F(HostDrawing, ScansVisitWhatStoodWhenTheyBegan) {
  for (int i = 0; i < 4; ++i) Append(float(i));
  Visits appending;
  appending.appendEach = true;
  EXPECT_EQ(Scan(kScanDrawing, appending), (Ids{"#1", "#2", "#3", "#4"}));
  EXPECT_EQ(LiveEntityCount(), 8u);

  Visits stopping;
  stopping.stopAfter = 2;
  EXPECT_EQ(Scan(kScanDrawing, stopping), (Ids{"#1", "#2"}));

  Visits deleting;
  deleting.deleteAtFirst = DrawingRecord(2);
  EXPECT_EQ(Scan(kScanDrawing, deleting), (Ids{"#1", "#3", "#4", "#5", "#6", "#7", "#8"}));
  EXPECT_EQ(Scan(0x1234), Ids{});
}

TEST_F(HostDrawing, SelectionScanVisitsTheLiveSelection) {
  for (int i = 0; i < 5; ++i) Append(float(i));
  EXPECT_EQ(Scan(kScanSelection), Ids{});
  std::string error;
  ASSERT_TRUE(SelectIds({4, 2}, &error));
  EXPECT_EQ(Scan(kScanSelection), (Ids{"#2", "#4"}));
  EXPECT_FALSE(SelectIds({3, 9}, &error));
  EXPECT_EQ(error, "#9 is not in the drawing");
  EXPECT_EQ(Scan(kScanSelection), (Ids{"#2", "#4"}));  // unchanged
  DLClone(DrawingRecord(2));
  EXPECT_EQ(Scan(kScanSelection), (Ids{"#4"}));
  SelectAll();
  EXPECT_EQ(Scan(kScanSelection), (Ids{"#1", "#3", "#4", "#5", "#6"}));
}

TEST_F(HostDrawing, GetCStuffGivesTheCurrentAttributes) {
  SetCurrentColor(3);
  SetCurrentLayer(-2);
  SetCurrentStyle(6);
  LineEntity line = LineRecord(1, 2, 3, 4);
  std::memset(reinterpret_cast<uint8_t*>(&line) + 5, 0xAB, 23);
  GetCStuff(&line.head);
  EXPECT_EQ(line.head.length, 44u);
  EXPECT_EQ(line.head.kind, kKindLine);
  EXPECT_EQ(line.end.y, 4.0f);
  LineEntity want = LineRecord(1, 2, 3, 4);
  want.head.color = 3;
  want.head.layer = -2;
  want.head.lineStyle = 6;
  EXPECT_EQ(std::memcmp(&line, &want, sizeof line), 0);

  SetDecimals(5);
  const uint8_t* header = reinterpret_cast<const uint8_t*>(GetHeaderAdr());
  EXPECT_EQ(header[65], 5);
  EXPECT_EQ(GetHeaderAdr()->currentTextSetting3, 2.5f);
  SetLayerFrozen(-2, true);
  EXPECT_NE(AskLayerFrozen(-2), 0);
  EXPECT_EQ(AskLayerFrozen(2), 0);
  EXPECT_EQ(AskLayerFrozen(1 << 20), 0);
}

// ---- Files -----------------------------------------------------------------

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "host_drawing_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Captured(void (*output)()) {
  std::string text;
  CaptureTranscript(&text);
  output();
  FlushTranscript();
  CaptureTranscript(nullptr);
  return text;
}

// Every kind, with values that are not round and attributes of all sorts.
void DrawEveryKind() {
  SetCurrentColor(255);
  SetCurrentLayer(-2);
  SetCurrentStyle(6);
  AddLine(0.1f, -2.7f, 1e-3f, 12345.678f);
  AddArc(5, 8.660254f, 10, 300, 100);  // crosses angle 0
  AddArc(-1.5f, 2.25f, 0.3f, 12.345f, 67.891f);
  SetCurrentStyle(3);
  SetCurrentColor(0);
  AddArc(0, 0, 1, 0, 360);
  AddCircle(10, 10, 0.5f);
  SetCurrentLayer(300);
  SetCurrentStyle(0);
  AddPoint(1, 2);
  for (uint16_t just : {0, 9, 10}) {
    uint32_t id = AddText(3, 4, "T " + std::to_string(just));
    auto* text = reinterpret_cast<TextEntity*>(DrawingRecord(id));
    text->justification = just;
    text->textSetting2 = 33.3f;
    text->textSetting3 = 0.7f;
  }
  AddPolyline(false, {{0, 0}, {1.5f, 0}, {2, 2.125f}});
  AddPolyline(true, {{0, 0}, {1, 0}, {1, 1}});
}

// A drawing of many chunks of entities, some erased and some appended
// again at the end, is saved with its live entities in the drawing's order
// and a handle each, one after the other, no handle used twice in the file.
TEST_F(HostDrawing, DxfOfManyEntitiesKeepsTheirOrderAndHandles) {
  std::vector<double> want;  // the live lines' first x, in the drawing's order
  std::vector<uint32_t> cloned;
  for (int i = 0; i < 9000; ++i) {
    uint32_t line = AddLine(i * 0.5f, 1, 2, 3);
    if (i % 3 == 0) AddText(i, 1, "N" + std::to_string(i));
    if (i % 500 == 0) AddPolyline(i % 1000 == 0, {{0, 0}, {1, 2}, {3, 1}});
    if (i % 7 == 0) cloned.push_back(line);
    if (i % 1000 == 1) AddCircle(0, 0, NAN);  // damaged: left out, taking no handle
  }
  for (uint32_t line : cloned) DLClone(DrawingRecord(line));  // erased, a copy at the end
  for (int i = 0; i < 9000; ++i) {
    if (i % 7 != 0) want.push_back(i * 0.5f);
  }
  for (int i = 0; i < 9000; i += 7) want.push_back(i * 0.5f);
  std::string path = TempPath("many.dxf"), error;
  size_t damaged = 0;
  ASSERT_TRUE(SaveDxf(path, &error, &damaged)) << error;
  EXPECT_EQ(damaged, 9u);
  std::istringstream groups(ReadFile(path));
  std::remove(path.c_str());
  std::string code, value, section, kind;
  std::vector<double> lines;
  std::vector<unsigned long> handles;
  std::vector<std::string> all;
  bool startOfLine = false;
  while (std::getline(groups, code) && std::getline(groups, value)) {
    int gc = std::stoi(code);
    if (gc == 2 && kind == "SECTION") section = value;
    if (gc == 0) kind = value;
    if (gc == 5) all.push_back(value);
    if (section != "ENTITIES") continue;
    if (gc == 5) handles.push_back(std::stoul(value, nullptr, 16));
    if (gc == 0) startOfLine = value == "LINE";
    if (gc == 10 && startOfLine) lines.push_back(std::stod(value)), startOfLine = false;
  }
  EXPECT_TRUE(lines == want) << lines.size() << " lines, " << want.size() << " live";
  ASSERT_EQ(handles.size(), want.size() + 3000 + 18);
  for (size_t i = 1; i < handles.size(); ++i) ASSERT_EQ(handles[i], handles[i - 1] + 1) << i;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a handle used twice";
}

TEST_F(HostDrawing, DxfSavedAndOpenedGivesTheSameRecords) {
  DrawEveryKind();
  std::string before = Captured(DumpDrawingHex);
  std::string path = TempPath("round.dxf"), error;
  ASSERT_TRUE(SaveDrawing(path, PictureOptions(), &error)) << error;
  ResetDrawing();
  ASSERT_TRUE(OpenDxf(path, 0, &error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(Captured(DumpDrawingHex), before);
}

TEST_F(HostDrawing, TextFileHoldsTheDump) {
  DrawEveryKind();
  std::string path = TempPath("dump.txt"), error;
  ASSERT_TRUE(SaveDrawing(path, PictureOptions(), &error)) << error;
  EXPECT_EQ(ReadFile(path), Captured(DumpDrawing));
  std::remove(path.c_str());
}

TEST_F(HostDrawing, PicturesAreWritten) {
  DrawEveryKind();
  std::string png = TempPath("picture.png"), svg = TempPath("picture.svg"), error;
  ASSERT_TRUE(SaveDrawing(png, PictureOptions(), &error)) << error;
  ASSERT_TRUE(SaveDrawing(svg, PictureOptions(), &error)) << error;
  EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
  EXPECT_NE(ReadFile(svg).find("<svg"), std::string::npos);
  std::remove(png.c_str());
  std::remove(svg.c_str());
}

TEST_F(HostDrawing, SaveRefusesWhatItCannotWrite) {
  AddLine(0, 0, 1, 1);
  struct { const char* path; const char* message; } cases[] = {
      {"/nonexistent/a.txt", "cannot write /nonexistent/a.txt: No such file or directory"},
      {"/nonexistent/a.dxf", "cannot write /nonexistent/a.dxf: No such file or directory"},
      {"/nonexistent/a.png", "cannot write /nonexistent/a.png: No such file or directory"},
      {"/nonexistent/a.svg", "cannot write /nonexistent/a.svg: No such file or directory"},
      {"a.bmp", "unknown file type (use .txt, .dxf, .svg, .png or .html): a.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(SaveDrawing(c.path, PictureOptions(), &error));
    EXPECT_EQ(error.substr(0, std::strlen(c.message)), c.message);
  }
}

// Groups of every kind through dxflib's own writer and through the checked
// one: the same bytes.
TEST_F(HostDrawing, CheckedDxfWriterWritesWhatDxflibWrites) {
  auto groups = [](DL_WriterA& dw) {
    for (double v : {0.0, -0.0, 1.0, -2.5, 0.1, 1e-20, 123456789.125, 3.4028234663852886e38,
                     double(NAN), double(INFINITY), 12345.678901234567}) {
      dw.dxfReal(10, v);
      dw.dxfReal(11, v);  // again, as a drawing's shared points come
    }
    // Values as the records give them (floats), ties of the last place,
    // carries into the whole part, the smallest and the largest taken
    // without printf, and a spread of magnitudes.
    for (double v : {0.5, 2.5, 1.0 / (1 << 17), 3.0 / (1 << 17), 0.99999999999999995,
                     9.99999999999999995, 1e-17, 5e-17, 4.9406564584124654e-324,
                     9007199254740991.0, 9007199254740992.0, -9007199254740993.0,
                     double(123.456f), double(-0.1f), 1e15 + 0.25}) {
      dw.dxfReal(10, v);
    }
    uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
      state = state * 1664525u + 1013904223u;
      float f;
      uint32_t bits = (state & 0x807FFFFFu) | ((0x60u + (state >> 24) % 0x40u) << 23);
      std::memcpy(&f, &bits, sizeof f);
      dw.dxfReal(20, f);
      dw.dxfReal(30, double(f) / 3);
    }
    for (int v : {0, -1, 7, 256, 2147483647, -2147483647 - 1}) dw.dxfInt(70, v);
    for (int gc : {-5, 999, 1071}) dw.dxfInt(gc, 1);
    for (int v : {0, 0x30, 0xABCDEF}) dw.dxfHex(5, v);
    dw.dxfString(1, "a text");
    dw.dxfString(1000, std::string("an extended text"));
    DL_Dxf dxf;
    dxf.writeHeader(dw);
    dxf.writeLine(dw, DL_LineData(0.5, -1.25, 0, 1e6, 1.0 / 3, 0),
                  DL_Attributes("2", 3, -1, "DASHED", 1.0));
    dw.dxfEOF();
  };
  std::string stock = TempPath("stock.dxf"), checked = TempPath("checked.dxf");
  {
    DL_WriterA dw(stock.c_str());
    groups(dw);
    dw.close();
  }
  int fd = open(checked.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    OutputFile file(fd);
    CheckedDxfWriter dw(&file);
    groups(dw);
    ASSERT_TRUE(file.Flush());
  }
  close(fd);
  std::string want = ReadFile(stock);
  EXPECT_NE(want.find("AcDbLine"), std::string::npos);
  EXPECT_EQ(ReadFile(checked), want);
  std::remove(stock.c_str());
  std::remove(checked.c_str());
}

// The pixels of a PNG file as 0xRRGGBB, row by row; none if it can't be read.
std::vector<uint32_t> PngPixels(const std::string& path) {
  std::vector<uint32_t> pixels;
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    int width = cairo_image_surface_get_width(image);
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image));
      for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0xffffff);
    }
  }
  cairo_surface_destroy(image);
  return pixels;
}

// A drawing dense enough that most of its middle is solid black, with
// every kind, three colours (black and red can't change a pixel of their
// own colour, yellow is darkened and can), a dashed style, line numbers
// overlapping, turned texts and one of other bytes.
void DrawDensely() {
  uint32_t seed = 12345;
  auto next = [&seed](float from, float to) {
    seed = seed * 1664525u + 1013904223u;
    return from + (to - from) * static_cast<float>(seed >> 8) / (1 << 24);
  };
  for (int i = 0; i < 4000; ++i) {
    SetCurrentColor(i % 50 == 0 ? 2 : i % 40 == 0 ? 1 : 7);
    SetCurrentStyle(i % 30 == 0 ? 6 : 0);
    float x = next(20, 80), y = next(20, 80);
    switch (i % 6) {
      case 0: AddArc(x, y, next(0.2f, 15), next(0, 360), next(-400, 400)); break;
      case 1: AddCircle(x, y, next(0.1f, 6)); break;
      case 2: AddPoint(x, y); break;
      case 3: AddPolyline(i % 12 == 3, {{x, y}, {x + 3, y + 0.2f}, {x, y + 1}}); break;
      default: AddLine(x, y, x + next(-15, 15), y + next(-15, 15)); break;
    }
    if (i % 2 == 0) {
      auto* text = reinterpret_cast<TextEntity*>(
          DrawingRecord(AddText(x, y, i % 97 == 0 ? "\xc3\x98 N" + std::to_string(i)
                                                   : "N" + std::to_string(i))));
      text->textSetting3 = 1.5f;
      text->justification = i % 3 == 0 ? kJustifyRightOfPoint : kJustifyBaseline;
      if (i % 89 == 0) text->textSetting2 = 30;
    }
  }
}

// The PNG is drawn in bands of rows side by side and leaves out what would
// change no pixel; its bytes are those of one band drawing everything.
TEST_F(HostDrawing, PngIsTheSameInBandsAndWithoutWhatChangesNoPixel) {
  DrawDensely();
  std::string path = TempPath("dense.png");
  PngLeftOut settled;
  auto draw = [&path, &settled](int bands, bool skipSettled) {
    PictureOptions options;
    options.width = 250;
    options.bands = bands;
    options.skipSettled = skipSettled;
    std::string error;
    EXPECT_TRUE(SavePng(path, options, &error, nullptr, &settled)) << error;
    return ReadFile(path);
  };
  std::string all = draw(1, false);
  std::vector<uint32_t> pixels = PngPixels(path);
  size_t black = std::count(pixels.begin(), pixels.end(), 0u);
  EXPECT_GT(black, pixels.size() / 8) << "dense enough for shapes to fall on solid black";
  for (auto [bands, skip] : {std::pair{1, true}, {2, true}, {5, true}, {7, false}, {0, true}}) {
    SCOPED_TRACE(std::to_string(bands) + (skip ? " bands, skipping" : " bands"));
    EXPECT_TRUE(draw(bands, skip) == all);
    // What changes no pixel of a band is left out of it: of bands whose
    // rows cut through the dense middle, shapes and texts both, so that
    // the comparison holds pictures with them left out against one without.
    if (!skip) {
      EXPECT_EQ(settled.shapes + settled.texts, 0u);
    } else if (bands >= 2) {
      EXPECT_GT(settled.shapes, 0u);
      EXPECT_GT(settled.texts, 0u);
    }
  }
  std::remove(path.c_str());
}

// An arc of a negative sweep runs clockwise from its start, as in the SVG:
// as many pixels inked as by the arc of the same points drawn
// counter-clockwise (to within the antialiasing at its ends), not those of
// the rest of the circle.
TEST_F(HostDrawing, PngArcOfNegativeSweepRunsClockwise) {
  std::string path = TempPath("arc.png");
  auto inked = [&path](float start, float sweep) {
    ResetDrawing();
    AddArc(0, 0, 10, start, sweep);
    PictureOptions options;
    options.plain = true;
    std::string error;
    EXPECT_TRUE(SavePng(path, options, &error, nullptr)) << error;
    std::vector<uint32_t> pixels = PngPixels(path);
    return static_cast<double>(pixels.size() - std::count(pixels.begin(), pixels.end(), 0xffffffu));
  };
  double quarter = inked(300, 90), circle = inked(0, 360);
  EXPECT_GT(quarter, 100);
  EXPECT_NEAR(inked(30, -90), quarter, quarter * 0.05);
  EXPECT_NEAR(inked(0, -360), circle, circle * 0.05);
  std::remove(path.c_str());
}

// Whatever a record holds, a picture is written: an entity cairo can't be
// given is left out and counted, and what is left is drawn. A DXF leaves
// out and counts the same damaged records, so that no line of it holds a
// real that no reader takes.
TEST_F(HostDrawing, PicturesAndDxfLeaveOutWhatCantBeDrawn) {
  struct Case {
    const char* name;
    void (*add)();
    size_t skipped;
  } cases[] = {
      {"circle of infinite radius", [] { AddCircle(0, 0, INFINITY); }, 1},
      // Its extents, in double, reach past the float range and frame it.
      {"circle reaching past the float range",
       [] { AddCircle(3.4e38f, 3.4e38f, 3.4e38f); }, 0},
      {"arc of no sweep", [] { AddArc(0, 0, 1, 0, NAN); }, 1},
      {"arc of infinite start", [] { AddArc(0, 0, 1, INFINITY, 90); }, 1},
      {"arc of a huge start", [] { AddArc(0, 0, 1, 1e30f, 90); }, 0},
      {"arc of a huge sweep", [] { AddArc(0, 0, 1, 0, -1e30f); }, 0},
      {"line to no number", [] { AddLine(0, 0, NAN, 1); }, 1},
      {"point at infinity", [] { AddPoint(-INFINITY, 0); }, 1},
      {"polyline with a node at no number", [] { AddPolyline(false, {{0, 0}, {NAN, 1}}); }, 1},
      {"text turned by no angle",
       [] { reinterpret_cast<TextEntity*>(DrawingRecord(AddText(1, 1, "T")))->textSetting2 = NAN; },
       1},
      {"text of infinite height",
       [] {
         reinterpret_cast<TextEntity*>(DrawingRecord(AddText(1, 1, "T")))->textSetting3 = INFINITY;
       },
       1},
  };
  std::string png = TempPath("left_out.png"), svg = TempPath("left_out.svg");
  std::string dxf = TempPath("left_out.dxf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDrawing();
    AddLine(0, 0, 10, 10);
    c.add();
    std::string error;
    size_t skipped = 99;
    EXPECT_TRUE(SavePng(png, PictureOptions(), &error, &skipped)) << error;
    EXPECT_EQ(skipped, c.skipped);
    skipped = 99;
    EXPECT_TRUE(SaveSvg(svg, PictureOptions(), &error, &skipped)) << error;
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_NE(ReadFile(svg).find("<line"), std::string::npos) << "the good line is drawn";
    skipped = 99;
    EXPECT_TRUE(SaveDxf(dxf, &error, &skipped)) << error;
    EXPECT_EQ(skipped, c.skipped);
    std::string groups = "\n" + ReadFile(dxf);
    for (const char* real : {"\nnan\n", "\n-nan\n", "\ninf\n", "\n-inf\n"}) {
      EXPECT_EQ(groups.find(real), std::string::npos) << real;
    }
    EXPECT_NE(groups.find("\nLINE\n"), std::string::npos) << "the good line is written";
  }
  std::string said;
  CaptureTranscript(&said);
  std::string error;
  EXPECT_TRUE(SaveDrawing(png, PictureOptions(), &error)) << error;
  EXPECT_TRUE(SaveDrawing(dxf, PictureOptions(), &error)) << error;
  CaptureTranscript(nullptr);
  EXPECT_EQ(said, png + ": left out 1 entity that can't be drawn\n" + dxf +
                      ": left out 1 entity that can't be written\n");
  std::remove(png.c_str());
  std::remove(svg.c_str());
  std::remove(dxf.c_str());
}

TEST_F(HostDrawing, OpenRefusesADamagedFileAndChangesNothing) {
  const std::string good = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n";
  struct { const char* name; std::string text; const char* message; } cases[] = {
      {"missing", "", "cannot read "},
      {"text", "Dear operator,\nthis is a letter.\n", " holds no DXF drawing"},
      {"empty", "", " holds no DXF drawing"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), " holds no DXF drawing"},
      {"bad code", good + " 1O\n1\n", " is a damaged DXF file: line 9 holds no group code"},
      {"bad number", good + " 10\n1,5\n", " is a damaged DXF file: line 10 holds no number"},
      {"cut short", good + " 10\n", " is a damaged DXF file: the file ends inside a group"},
  };
  AddLine(0, 0, 1, 1);
  std::string before = Captured(DumpDrawingHex);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath(std::string(c.name) + ".dxf"), error;
    if (std::string(c.name) != "missing") std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_FALSE(OpenDxf(path, 0, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(Captured(DumpDrawingHex), before);
    std::remove(path.c_str());
  }
}

TEST(HostColors, IndexFollowsTheWheel) {
  struct { uint8_t index; Rgb rgb; } cases[] = {
      {1, {255, 0, 0}},     {2, {255, 255, 0}},   {5, {0, 0, 255}},
      {7, {255, 255, 255}}, {8, {128, 128, 128}}, {10, {255, 0, 0}},
      {11, {255, 127, 127}}, {15, {153, 76, 76}}, {19, {76, 38, 38}},
      {20, {255, 63, 0}},   {21, {255, 159, 127}}, {60, {191, 255, 0}},
      {140, {0, 191, 255}}, {249, {76, 38, 47}}, {250, {51, 51, 51}},
      {255, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.index));
    Rgb rgb = DxfColor(c.index);
    EXPECT_EQ(rgb.r, c.rgb.r);
    EXPECT_EQ(rgb.g, c.rgb.g);
    EXPECT_EQ(rgb.b, c.rgb.b);
  }
}

}  // namespace
