// Bad programs through the whole import, in process: random bytes, binary
// junk and very long lines end the command normally, and nothing that is
// not finite reaches the drawing. And the path that reaches the engine.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/drawing/drawing.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"
#include "import/engine.h"
#include "shell/host.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file) {
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
}

std::string WriteProgram(const std::string& name, const std::string& bytes) {
  std::string path = testing::TempDir() + name;
  WriteFile(path, bytes);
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

// What the host writes for the module, through the file dialog and at the
// ISOM prompt: the whole path or nothing. Every path tried starts with the
// 255 characters that name a program of its own, so a path cut there would
// import that program's line.
class LongPaths : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HostAttach();
    std::string folder = testing::TempDir() + "long_paths_" + std::to_string(getpid()) + "/";
    mkdir(folder.c_str(), 0755);
    folder += std::string(200, 'd') + "/";
    mkdir(folder.c_str(), 0755);
    prefix = new std::string(folder + std::string(255 - folder.size(), 'f'));
    WriteFile(*prefix, "G1 X1. Y1.\n");
    WriteFile(*prefix + "g", "G1 X2. Y2.\n");  // 256 characters
  }
  static void TearDownTestSuite() {
    remove((*prefix + "g").c_str());
    remove(prefix->c_str());
    delete prefix;
  }
  void TearDown() override { ResetHostState(); }

  // Runs the session; the transcript.
  static std::string Run(const std::string& session) {
    ResetHostState();
    std::string transcript;
    CaptureTranscript(&transcript);
    int status = RunSessionText("long_paths", "answer always yes\n" + session);
    CaptureTranscript(nullptr);
    EXPECT_EQ(status, 0) << transcript;
    return transcript;
  }

  static std::string* prefix;
};

std::string* LongPaths::prefix = nullptr;

TEST_F(LongPaths, ReachTheModuleWholeOrNotAtAll) {
  struct Case {
    size_t length;  // of the path; 0 for the prefix with a NUL and more after it
    bool typed;     // at ISOM's prompt, else through the file dialog
    bool imported;        // the 255-character path's program: its line and line number
    const char* refusal;  // what the transcript says, or null when the path went in
  };
  const Case cases[] = {
      {255, false, true, nullptr},
      {255, true, true, nullptr},
      {256, false, false, nullptr},
      {256, true, false, nullptr},
      {4095, false, false, nullptr},
      {4095, true, false, nullptr},
      {4096, false, false, "file \"Import ISO file\" -> refused (4096 characters, at most 4095)"},
      {4096, true, false, "type refused (4096 characters, at most 4095)"},
      {0, false, false, "file \"Import ISO file\" -> refused (a NUL at character 256)"},
      {0, true, false, "type refused (a NUL at character 256)"},
  };
  for (const Case& c : cases) {
    std::string path = *prefix;
    if (c.length == 0) path += std::string(1, '\0') + "g";
    path += std::string(c.length > 255 ? c.length - 255 - 1 : 0, 'x');
    if (c.length > 255) path += "g";
    ASSERT_TRUE(c.length == 0 || path.size() == c.length);
    std::string session = c.typed ? "command ISOM\ntype " + path + "\n"
                                  : "file \"" + path + "\"\ncommand ISO\n";
    std::string transcript = Run(session);
    std::string label = std::to_string(c.length) + (c.typed ? " typed" : " chosen");
    EXPECT_EQ(LiveEntityCount(), c.imported ? 2u : 0u) << label << "\n" << transcript;
    EXPECT_NE(transcript.find(c.typed ? "done ISOM" : "done ISO"), std::string::npos) << label;
    if (c.refusal) {
      EXPECT_NE(transcript.find(std::string(c.refusal) + "\n"), std::string::npos)
          << label << "\n" << transcript;
    } else if (!c.typed) {
      EXPECT_NE(transcript.find("-> \"" + path + "\"\n"), std::string::npos) << label;
    }
  }
}

}  // namespace
