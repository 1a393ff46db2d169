// Bad programs through the whole import, in process: random bytes, binary
// junk and very long lines end the command normally, and nothing that is
// not finite reaches the drawing. And the path that reaches the engine.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/drawing/drawing.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"
#include "import/engine.h"
#include "shell/host.h"

namespace {

std::string WriteProgram(const std::string& name, const std::string& bytes) {
  std::string path = testing::TempDir() + name;
  FILE* file = fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file) {
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  return path;
}

// Runs ISO on the program, every question answered yes; true when the
// command ended normally.
bool Import(const std::string& path) {
  ResetHostState();
  std::string transcript;
  CaptureTranscript(&transcript);
  int status = RunSessionText("bad_input", "answer always yes\nfile \"" + path +
                                               "\"\ncommand ISO\n");
  CaptureTranscript(nullptr);
  return status == 0 && transcript.find("done ISO") != std::string::npos;
}

bool Finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int32_t XPCALL CountNotFinite(int32_t, EntityHeader* entity, void* user) {
  bool finite = true;
  switch (entity->kind) {
    case kKindLine: {
      const LineEntity* line = reinterpret_cast<const LineEntity*>(entity);
      finite = Finite(line->start) && Finite(line->end);
      break;
    }
    case kKindArc: {
      const ArcEntity* arc = reinterpret_cast<const ArcEntity*>(entity);
      finite = Finite(arc->center) && std::isfinite(arc->radius) &&
               std::isfinite(arc->startAngle) && std::isfinite(arc->sweep);
      break;
    }
    case kKindCircle: {
      const CircleEntity* dot = reinterpret_cast<const CircleEntity*>(entity);
      finite = Finite(dot->center) && std::isfinite(dot->radius);
      break;
    }
    case kKindText:
      finite = Finite(reinterpret_cast<const TextEntity*>(entity)->position);
      break;
    default:
      break;
  }
  if (!finite) ++*static_cast<int*>(user);
  return 0;
}

int NotFiniteEntities() {
  int count = 0;
  DLScan(0, CountNotFinite, kScanDrawing, &count, 0);
  return count;
}

// Random bytes drawn mostly from the characters of NC programs, with every
// other byte value (NUL, CR, Ctrl-Z, 0x80 and up) mixed in.
std::string RandomProgram(std::mt19937& random, size_t size) {
  static const char kNc[] = "GXYIJRNMFTSZ0123456789.-+ \n\n(%)/:";
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> ncChar(0, sizeof kNc - 2);
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    bytes += pick(random) < 90 ? kNc[ncChar(random)] : static_cast<char>(anyByte(random));
  }
  return bytes;
}

class ImportBadInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HostAttach(); }
  void TearDown() override { ResetHostState(); }
};

TEST_F(ImportBadInput, RandomBytesEndNormallyWithFiniteEntities) {
  std::mt19937 random(7);
  uint32_t entities = 0;
  for (int i = 0; i < 40; ++i) {
    std::string path = WriteProgram("random.nc", RandomProgram(random, 3000));
    ASSERT_TRUE(Import(path)) << "program " << i;
    EXPECT_EQ(NotFiniteEntities(), 0) << "program " << i;
    entities += LiveEntityCount();
  }
  EXPECT_GT(entities, 0u);  // the programs did draw
}

TEST_F(ImportBadInput, LongLinesAndHugeNumbers) {
  std::string longLine(20000, '?');
  std::string words;
  for (int i = 0; i < 2000; ++i) words += "G91 G1 X99999999999999.99999 Y-4294967295 ";
  const std::string programs[] = {
      longLine + "\nG1 X1. Y1.\n",
      words + "\n",
      "G2 X1. Y1. R99999999999.\nG3 X-99999. Y99999. I.00001 J-.00001\n",
      std::string(5000, '(') + "\n" + std::string(5000, ')') + "\nG1 X2. Y2.\n",
  };
  for (const std::string& program : programs) {
    std::string path = WriteProgram("long.nc", program);
    ASSERT_TRUE(Import(path)) << program.substr(0, 40);
    EXPECT_EQ(NotFiniteEntities(), 0) << program.substr(0, 40);
    EXPECT_GT(LiveEntityCount(), 0u) << program.substr(0, 40);
  }
}

// A path reaches the engine only whole: at most 255 characters, ended
// within the buffer it came in.
TEST(ImportPath, LongerPathsAreRefusedNotCut) {
  char saved[kIsoFileNameSize];
  memcpy(saved, isoFileName, sizeof saved);
  char host[4096];
  memset(host, 'a', sizeof host);

  host[255] = '\0';
  EXPECT_TRUE(SetIsoFileName(host, sizeof host));
  EXPECT_EQ(strlen(isoFileName), 255u);

  SetIsoFileName("last.nc", 8);
  host[255] = 'a';
  host[256] = '\0';
  EXPECT_FALSE(SetIsoFileName(host, sizeof host));      // 256 characters
  host[256] = 'a';
  EXPECT_FALSE(SetIsoFileName(host, sizeof host));      // no NUL at all
  EXPECT_FALSE(SetIsoFileName("abc", 3));               // not ended within 3
  EXPECT_STREQ(isoFileName, "last.nc");

  memcpy(isoFileName, saved, sizeof saved);
}

}  // namespace
