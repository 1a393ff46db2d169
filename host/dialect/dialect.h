// How the converter reads a program: as the module's ISO import reads it
// in the CAD host, or as today's controllers (RS274/NGC and the CAM posts
// written for them) read it, or the one of the two that the program's
// constructs call for. The NGC reading is the user's program translated
// into the module's own words, one line for each of the user's lines as
// they run (a subprogram's again at each call), which the module's import
// then reads; what those words can't say (the
// turning points of projected arcs, holes of drilling cycles) is appended
// after the import, beside the module's own entity of the block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class Dialect : uint8_t { kModule, kNgc, kAuto };

// "module", "ngc", "auto"; false for any other word.
bool DialectNamed(const std::string& word, Dialect* dialect);

// What of the import settings the reading depends on.
struct ReadingSettings {
  std::optional<int32_t> divisorGiven;  // --divisor
  int32_t storedDivisor = 1000;         // what the module divides by
  bool relativeIJ = true;               // the module's I and J from the arc's start
  bool numberBlocks = false;            // the entities' blocks are to be found
};

struct CountedLine;
struct ProgramScan;
struct Translation;

class DialectReading {
 public:
  DialectReading();
  ~DialectReading();

  // Reads the program held open at `fd` once and chooses the reading; for
  // the NGC reading writes the translation into a file of no name, which
  // ImportPath() then names. False with *why when the program can't be read
  // or the translation can't be written.
  bool Prepare(Dialect asked, int fd, const ReadingSettings& settings, std::string* why);

  bool Ngc() const { return ngc_; }
  // The file the import is to read: the translation; empty for the
  // user's own file.
  const std::string& ImportPath() const { return importPath_; }
  // Sets the drawing's units, before the import.
  void SetUnits() const;
  // Appends what the module's words can't say, right after the import.
  void AppendAfterImport();
  // How the import numbered the lines it read, each of a line of the
  // user's file, where the settings asked for it; null for the user's
  // own file, which numbers them itself.
  const std::vector<CountedLine>* Numbering() const;
  // The summary's lines: the reading and why, then what changed the drawing.
  std::vector<std::string> SummaryLines() const;
  // The lowest and highest Z of the drawn moves and holes, in the drawing's
  // units: known to the NGC reading where the program moves in Z; false
  // otherwise.
  bool DepthRange(double* lowest, double* highest) const;
  // The user's file's lines and the import's, where Prepare read them
  // and counted them as it went (not from a pipe, nor where the file was
  // read in order); false otherwise.
  bool LinesCounted(uint64_t* file, uint64_t* import) const;

 private:
  Dialect asked_ = Dialect::kAuto;
  bool ngc_ = false;
  bool named_ = false;  // the translation's file has a name, to be removed at the end
  ReadingSettings settings_;
  std::unique_ptr<ProgramScan> scan_;
  std::unique_ptr<Translation> translation_;
  std::string importPath_;
  int translatedFd_ = -1;
};
