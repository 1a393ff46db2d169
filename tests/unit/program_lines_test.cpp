// The converter's count of the lines read against the import's own reader:
// for any bytes, as many lines as ReadTextLine gives pieces of at most 249
// characters, and the file's own lines beside them. Files are larger than the count's chunks, so that CR LF
// pairs, long lines and Ctrl-Zs also fall on their seams; the file counted
// is the one held open, even once its name is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "host/session/program_input.h"
#include "import/text_file.h"

namespace {

uint64_t PiecesRead(const std::string& path) {
  TextFile file;
  if (!OpenTextFile(&file, path.c_str())) return 0;
  char line[256];
  uint64_t pieces = 0;
  while (ReadTextLine(line, 250, &file)) ++pieces;
  CloseTextFile(&file);
  return pieces;
}

void Put(const std::string& path, const std::string& bytes) {
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);
}

// The file's lines: line feeds up to a Ctrl-Z, and a last line without one.
uint64_t FileLines(const std::string& bytes) {
  std::string read = bytes.substr(0, bytes.find('\x1A'));
  uint64_t lines = std::count(read.begin(), read.end(), '\n');
  return lines + (!read.empty() && read.back() != '\n' ? 1 : 0);
}

std::string RandomProgram(std::mt19937& random, int n) {
  size_t size = 60000 + random() % 150000;
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    uint32_t pick = random() % 100;
    char c = "G1 X2.5 Y"[random() % 9];
    if (pick < 3) c = '\r';
    if (pick >= 3 && pick < 5) c = '\n';
    if (pick == 5) c = '\0';
    if (n % 4 == 0 && random() % 40000 == 0) c = 0x1A;
    if (n % 3 == 1 && random() % 300 == 0) bytes += std::string(200 + random() % 600, 'x');
    bytes += c;
  }
  return bytes;
}

TEST(ProgramLines, CountedAsTheImportReadsThem) {
  std::mt19937 random(2611);
  std::string path = testing::TempDir() + "program_lines.nc";
  for (int n = 0; n < 30; ++n) {
    std::string bytes = RandomProgram(random, n);
    Put(path, bytes);
    ProgramInput program;
    std::string why;
    ASSERT_TRUE(OpenProgram(path, &program, &why)) << why;
    EXPECT_EQ(CountProgramLines(program).import, PiecesRead(path)) << "file " << n;
    EXPECT_EQ(CountProgramLines(program).file, FileLines(bytes)) << "file " << n;
    CloseProgram(&program);
  }
}

TEST(ProgramLines, TheFileHeldIsCountedOnceItsNameIsGone) {
  std::string path = testing::TempDir() + "program_gone.nc";
  Put(path, "G0 X0 Y0\nG1 X10 Y10\r\nG1 X20\n");
  ProgramInput program;
  std::string why;
  ASSERT_TRUE(OpenProgram(path, &program, &why)) << why;
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(CountProgramLines(program).file, 3u);
  EXPECT_EQ(CountProgramLines(program).import, 3u);
  EXPECT_EQ(WhyImportCannotOpen(program), "No such file or directory");
  CloseProgram(&program);
}

}  // namespace
