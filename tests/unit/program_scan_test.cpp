// The scan of a program in pieces against the scan of it in order: every
// field the same, for small programs whose plane, motion, units and first
// lines cross a piece's start, split at every byte and into pieces of a
// few bytes; for the corpus programs where they stand beside the
// repository; and through ScanProgram on a file large enough to be shared
// out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>
#include <sstream>
#include <string>
#include <vector>

#include "host/dialect/scan.h"
#include "host/dialect/scan_piece.h"
#include "host/session/program_input.h"

namespace {

std::string Lines(const FirstLines& lines) {
  std::ostringstream text;
  text << lines.count << " [";
  for (uint64_t line : lines.first) text << " " << line;
  text << " ]" << (lines.more ? " more" : "");
  return text.str();
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + ",";
  return text;
}

// Every field of the scan, one a line: two scans are the same where their
// texts are.
std::string Fields(const ProgramScan& scan) {
  std::ostringstream text;
  for (int c = 0; c < static_cast<int>(Construct::kCount); ++c) {
    text << "construct " << c << ": " << Lines(scan.found[c]) << "\n";
  }
  text << "tapeFormat " << scan.tapeFormat << "\ndefinesSubprograms " << scan.definesSubprograms
       << "\nfirstUnits " << static_cast<int>(scan.firstUnits) << "\ncoordinates "
       << scan.coordinates << "\nnoPoint " << Lines(scan.noPoint) << "\notherLetters "
       << Joined(scan.otherLetters) << "\ncentreModes " << scan.centreModes << "\nplanes "
       << scan.planes << "\n";
  return text.str();
}

// The bytes with their line ends and Ctrl-Zs shown, a long run cut short.
std::string Printable(const std::string& bytes) {
  std::string shown;
  for (char c : bytes.substr(0, 80)) {
    shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\x1A' ? "^Z" : std::string(1, c);
  }
  return bytes.size() > 80 ? shown + "..." : shown;
}

// A file of no name holding `bytes`, open for reading.
int FileOf(const std::string& bytes) {
  FILE* file = std::tmpfile();
  if (!file) return -1;
  int fd = dup(fileno(file));
  std::fclose(file);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    return -1;
  }
  return fd;
}

std::string InOrder(int fd) {
  ProgramScan scan;
  EXPECT_TRUE(ScanProgramInOrder(fd, &scan));
  return Fields(scan);
}

std::string InPieces(int fd, const std::vector<uint64_t>& splits) {
  ProgramScan scan;
  EXPECT_TRUE(ScanProgramInPieces(fd, splits, 4, &scan));
  return Fields(scan);
}

// Splits at every byte, then in pieces of 1 to 7 bytes.
void ExpectPiecesScanAsInOrder(const std::string& name, const std::string& bytes) {
  int fd = FileOf(bytes);
  ASSERT_GE(fd, 0);
  std::string expected = InOrder(fd);
  for (uint64_t split = 1; split < bytes.size(); ++split) {
    ASSERT_EQ(InPieces(fd, {split}), expected) << name << ", split at " << split;
  }
  for (uint64_t size = 1; size < 8; ++size) {
    std::vector<uint64_t> splits;
    for (uint64_t at = size; at < bytes.size(); at += size) splits.push_back(at);
    ASSERT_EQ(InPieces(fd, splits), expected) << name << ", pieces of " << size << " bytes";
  }
  close(fd);
}

struct Program {
  const char* name;
  const char* text;
};
const Program kPrograms[] = {
    {"plane set before the arcs", "G18\nG2 X1 Y1 R1\nX2\nG17\nG3 X1\nG19 X3\n"},
    {"arc motion set before the plane", "G3 X1\nX2 Y3\nG19\nX4\nG18 Y5\nG0 X1\n"},
    {"planes in either order", "G19\nG2 X1\nG18\nX2\nG19 X3\n"},
    {"planes the other way", "G2\nG18 X1\nG19\nX2\nG17 X3\n"},
    {"planes set while the motion is not", "G19\nX1\nG18 X2\nG17 X3\nG18\nG3 X4\n"},
    {"drilling across pieces", "G81 X1 R2 Q1\nX2\nY3 R4\nG80\nX5\nG83 Z-1 Q1\nG73 X1\nG0 X0\n"},
    {"a drilling repeat without a motion", "G99 G82 X1 P1\nX2 R1\nG1 X3\nG89 Y2\n"},
    {"units switched", "G21\nG20 X1\nG21\nG20 G21\nG20\n"},
    {"inches first", "X1\nG20\nG20\nG21 X1\nG20\n"},
    {"tape start", "%\nO1234\nG1 X1\n"},
    {"tape start after blank lines", "\n  \n%\n\t\n:12\nX1\n"},
    {"tape start with blanks", " % \r\n o 12\r\nG1 X1.\r\n"},
    {"tape start and a semicolon", "%\nO1\nG1 X1\n;c\n"},
    {"no program number", "%\nO\nG1 X1\n"},
    {"CR LF and a Ctrl-Z", "G1 X1\r\nG2 X2\r\n\r\nG18 X1\x1AG2 X3\nG19\n"},
    {"a Ctrl-Z after a CR", "G18\nG2 X1\n\r\x1AG2 X3\n"},
    {"a last line without a line feed", "G1 X1\nG18\nG2 X3\r"},
    {"a last line of a CR", "G1 X1\nG2 X3\n\r"},
    {"lines past the first five", "X1\nX2\nX3 Y3\nX4\nX5\nX6\nX7\nA1\nA2\n"},
    {"words on the same line", "X1 Y2 Z3 I4\nX1. Y2\nX3 Y4 Z5 R6\nA1 A2 A3 A4 A5\nA6\n"},
    {"other letters and centre modes", "A1\nB2 A3\nC4\nG91.1 E5 A1\nG90.1\nG91.1 U1 V2 W3\n"},
    {"comments, parameters, calls", "(c X1)\n[x]\n#1=2\nG1 X#1\nO100 sub\nO100 endsub\nM98 P100\n;x\n"},
    {"the module's G codes", "G10 L2 P1 X0\nG28\nG30.1\nG53 X1\nG92 X0\nG54\nG59.2\nG41 D1\nG42\n"},
    {"blanks inside numbers", "G 1 8\nG 2 X 1 . 5\nG 8 1 Z - 1\nG1 7\n"},
};

TEST(ProgramScan, PiecesScanAsInOrder) {
  for (const Program& program : kPrograms) ExpectPiecesScanAsInOrder(program.name, program.text);
}

// A line longer than the search for a piece's start from its split: that
// piece goes on into the next.
TEST(ProgramScan, PiecesScanAsInOrderAcrossALongLine) {
  std::string bytes = "G18\nG2 X1\n" + std::string(200000, 'X') + "\nX1\nG19\nX2\n";
  int fd = FileOf(bytes);
  ASSERT_GE(fd, 0);
  std::string expected = InOrder(fd);
  for (uint64_t split : {5u, 12u, 70000u, 199000u, 200012u}) {
    EXPECT_EQ(InPieces(fd, {split}), expected) << "split at " << split;
    EXPECT_EQ(InPieces(fd, {split, split + 80000, split + 140000}), expected)
        << "splits from " << split;
  }
  close(fd);
}

// The programs of the corpus beside the repository, where it is there.
TEST(ProgramScan, CorpusScansAsInOrder) {
  std::string folder = std::string(XP_SOURCE_DIR) + "/../shared/corpus";
  DIR* corpus = opendir(folder.c_str());
  if (!corpus) GTEST_SKIP() << "no corpus at " << folder;
  int scanned = 0;
  while (dirent* entry = readdir(corpus)) {
    std::string name = entry->d_name;
    if (name.size() < 4 || (name.substr(name.size() - 3) != ".nc" &&
                            name.substr(name.size() - 4) != ".ngc")) {
      continue;
    }
    int fd = open((folder + "/" + name).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << name;
    off_t size = lseek(fd, 0, SEEK_END);
    std::string expected = InOrder(fd);
    for (uint64_t count : {2u, 3u, 8u, 61u}) {
      std::vector<uint64_t> splits;
      for (uint64_t i = 1; i < count; ++i) splits.push_back(size * i / count);
      EXPECT_EQ(InPieces(fd, splits), expected) << name << " in " << count << " pieces";
    }
    close(fd);
    ++scanned;
  }
  closedir(corpus);
  EXPECT_GT(scanned, 0);
}

// Large enough to be shared out among the processors, as the converter
// scans it.
TEST(ProgramScan, LargeProgramScansAsInOrder) {
  std::string bytes;
  for (int n = 0; bytes.size() < (5u << 20); ++n) {
    const Program& program = kPrograms[n % (sizeof kPrograms / sizeof kPrograms[0])];
    std::string text = program.text;
    if (text.find('\x1A') == std::string::npos) bytes += text;
  }
  int fd = FileOf(bytes);
  ASSERT_GE(fd, 0);
  ProgramScan scan;
  ASSERT_TRUE(ScanProgram(fd, &scan));
  EXPECT_EQ(Fields(scan), InOrder(fd));
  close(fd);
}

// The lines the pieces count as they go, as the converter's own count of
// the file held counts them, wherever the file is split.
TEST(ProgramScan, PiecesCountTheLinesAsTheConverterDoes) {
  std::vector<std::string> programs;
  for (const Program& program : kPrograms) programs.push_back(program.text);
  for (size_t chars : {247u, 248u, 249u, 250u, 498u, 499u, 600u}) {
    std::string line(chars, 'X');
    programs.push_back("G1\n" + line + "\n" + line + "\r\n" + line + "\r" + line);
    programs.push_back(line + "\x1A" + line);
  }
  programs.push_back("G1 X1\n\r");
  programs.push_back("\n\n\r\n");
  std::string path = testing::TempDir() + "program_scan_lines.nc";
  for (const std::string& bytes : programs) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    ProgramInput program;
    std::string why;
    ASSERT_TRUE(OpenProgram(path, &program, &why)) << why;
    ProgramLines counted = CountProgramLines(program);
    uint64_t step = bytes.size() < 100 ? 1 : 7;  // at every byte of a short program
    for (uint64_t split = 1; split <= bytes.size(); split += step) {
      ProgramScan scan;
      ASSERT_TRUE(ScanProgramInPieces(program.fd, {split, split + 251}, 2, &scan));
      ASSERT_TRUE(scan.linesCounted);
      EXPECT_EQ(scan.fileLines, counted.file) << Printable(bytes) << ", split at " << split;
      EXPECT_EQ(scan.importLines, counted.import) << Printable(bytes) << ", split at " << split;
    }
    CloseProgram(&program);
  }
  std::remove(path.c_str());
}

// The comparison sees a change of any one field.
TEST(ProgramScan, FieldsTellEveryChange) {
  ProgramScan base;
  const std::string same = Fields(base);
  std::vector<void (*)(ProgramScan*)> changes = {
      [](ProgramScan* s) { s->found[3].count = 1; },
      [](ProgramScan* s) { s->Of(Construct::kUnitSwitch).first.push_back(2); },
      [](ProgramScan* s) { s->Of(Construct::kCycleLetter).more = true; },
      [](ProgramScan* s) { s->tapeFormat = true; },
      [](ProgramScan* s) { s->definesSubprograms = true; },
      [](ProgramScan* s) { s->firstUnits = DrawingUnits::kInches; },
      [](ProgramScan* s) { s->coordinates = 7; },
      [](ProgramScan* s) { s->noPoint.Add(4); },
      [](ProgramScan* s) { s->otherLetters = {"A"}; },
      [](ProgramScan* s) { s->centreModes = "G90.1"; },
      [](ProgramScan* s) { s->planes = "G18"; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    ProgramScan changed;
    changes[i](&changed);
    EXPECT_NE(Fields(changed), same) << "change " << i;
  }
}

}  // namespace
