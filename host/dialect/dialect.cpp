#include "host/dialect/dialect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/base/file.h"
#include "host/dialect/extras.h"
#include "host/dialect/scan.h"
#include "host/dialect/summary.h"
#include "host/dialect/translate.h"
#include "host/drawing/drawing.h"

namespace {

struct DialectName {
  const char* word;
  Dialect dialect;
};
constexpr DialectName kDialectNames[] = {
    {"module", Dialect::kModule}, {"ngc", Dialect::kNgc}, {"auto", Dialect::kAuto}};

#ifndef O_BINARY
#define O_BINARY 0
#endif

// The most characters of a path the import opens.
constexpr size_t kImportPathChars = 255;

// Where the system has no files of no name (the Windows runner): a file
// of a new name in the temporary folder, made for this run alone, which
// the reading removes when it ends.
int OpenNamedTemporary(std::string* path) {
  const char* folder = std::getenv("TEMP");
  if (!folder || !*folder) folder = std::getenv("TMP");
  if (!folder || !*folder) folder = ".";
  for (int n = 0; n < 100; ++n) {
    std::string name = std::string(folder) + "/xphost-ngc-" + std::to_string(getpid()) + "-" +
                       std::to_string(n) + ".nc";
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_BINARY, 0600);
    if (fd >= 0) {
      *path = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool HoldsNgcConstruct(const ProgramScan& scan) {
  for (int c = 0; c < static_cast<int>(Construct::kCount); ++c) {
    if (OnlyNgcReads(static_cast<Construct>(c)) && scan.found[c].count > 0) return true;
  }
  return false;
}

}  // namespace

bool DialectNamed(const std::string& word, Dialect* dialect) {
  for (const DialectName& name : kDialectNames) {
    if (word == name.word) {
      *dialect = name.dialect;
      return true;
    }
  }
  return false;
}

DialectReading::DialectReading() = default;

DialectReading::~DialectReading() {
  if (translatedFd_ >= 0) close(translatedFd_);
  if (named_) std::remove(importPath_.c_str());
}

bool DialectReading::Prepare(Dialect asked, int fd, const ReadingSettings& settings,
                             std::string* why) {
  asked_ = asked;
  settings_ = settings;
  scan_ = std::make_unique<ProgramScan>();
  // A pipe the import reads itself, once (where the system has no files of
  // no name to copy it into), can't be read before it: the module's reading.
  if (lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE) return true;
  if (!ScanProgram(fd, scan_.get())) {
    *why = std::strerror(errno);
    return false;
  }
  ngc_ = asked == Dialect::kNgc || (asked == Dialect::kAuto && HoldsNgcConstruct(*scan_));
  if (!ngc_) return true;
  translatedFd_ = OpenUnnamedFile(&importPath_);
  if (translatedFd_ < 0 && errno == ENOSYS) {
    translatedFd_ = OpenNamedTemporary(&importPath_);
    named_ = translatedFd_ >= 0;
  }
  if (translatedFd_ >= 0 && importPath_.size() > kImportPathChars) {
    *why = "the NGC reading can't be written: the temporary folder's path is longer than the "
           "import takes";
    return false;
  }
  if (translatedFd_ < 0) {
    *why = std::string("the NGC reading can't be written: ") + std::strerror(errno);
    return false;
  }
  translation_ = std::make_unique<Translation>();
  return TranslateProgram(fd, *scan_, settings_, translatedFd_, translation_.get(), why);
}

void DialectReading::SetUnits() const {
  // The module's reading draws the program's numbers as they stand, in
  // plain drawing units, whatever G20 or G21 it holds.
  if (ngc_) SetDrawingUnits(translation_->units);
}

void DialectReading::AppendAfterImport() {
  if (ngc_) AppendBlockExtras(translation_->extras);
}

const std::vector<CountedLine>* DialectReading::Numbering() const {
  return ngc_ && settings_.numberBlocks ? &translation_->numbering : nullptr;
}

std::vector<std::string> DialectReading::SummaryLines() const {
  ReadingFacts facts{asked_, ngc_, settings_, *scan_, translation_.get()};
  return ReadingSummary(facts);
}

bool DialectReading::DepthRange(double* lowest, double* highest) const {
  if (!ngc_ || !translation_ || translation_->zLowest > translation_->zHighest) return false;
  *lowest = translation_->zLowest;
  *highest = translation_->zHighest;
  return true;
}

bool DialectReading::LinesCounted(uint64_t* file, uint64_t* import) const {
  if (!scan_ || !scan_->linesCounted) return false;
  *file = scan_->fileLines;
  *import = scan_->importLines;
  return true;
}
