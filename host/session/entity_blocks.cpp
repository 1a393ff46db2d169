#include "host/session/entity_blocks.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/base/text.h"
#include "host/base/threads.h"
#include "host/dialect/module_counter.h"
#include "host/drawing/drawing.h"
#include "host/drawing/sources.h"
#include "host/drawing/store.h"
#include "host/session/import_settings.h"
#include "records/entities.h"

namespace {

// The import reads a line in pieces of at most so many characters, its
// line feed among them, and counts each piece as a line.
constexpr size_t kPieceChars = 249;
constexpr size_t kReadChunk = 1 << 16;
constexpr char kCtrlZ = 0x1A;
// The outputs that show each entity's block.
const char* const kOutputsShowingBlocks[] = {".svg", ".html"};

// The program read as the import reads it (a CR before a LF dropped, a
// Ctrl-Z ending it, long lines in pieces): where each file line starts,
// and each of the import's lines.
class ProgramScan {
 public:
  void Take(const char* at, size_t n, uint64_t offset) {
    for (size_t i = 0; i < n && !ended_;) {
      size_t plain = atLineStart_ ? PlainLineAt(at + i, n - i) : 0;
      if (plain) {  // the line is its one piece, read where it stands
        starts_.push_back(offset + i);
        CountPiece(at + i, plain);
        i += plain;
        continue;
      }
      TakeByte(at[i], offset + i);
      ++i;
    }
  }
  void Finish(uint64_t end) {
    if (crHeld_) AddChar('\r');
    if (!piece_.empty()) EndPiece();
    starts_.push_back(end);
  }
  bool Ended() const { return ended_; }
  uint64_t EndOffset() const { return endOffset_; }
  std::vector<uint64_t> starts_;
  std::vector<CountedLine> lines_;

 private:
  void TakeByte(char c, uint64_t offset) {
    if (c == kCtrlZ) {
      ended_ = true;
      endOffset_ = offset;
      return;
    }
    if (atLineStart_) {
      starts_.push_back(offset);
      atLineStart_ = false;
    }
    if (crHeld_ && c != '\n') AddChar('\r');
    crHeld_ = c == '\r';
    if (crHeld_) return;
    AddChar(c);
    if (c == '\n') atLineStart_ = true;
  }
  void AddChar(char c) {
    piece_.push_back(c);
    if (c == '\n' || piece_.size() == kPieceChars) EndPiece();
  }
  void EndPiece() {
    CountPiece(piece_.data(), piece_.size());
    piece_.clear();
  }
  void CountPiece(const char* at, size_t n) {
    int32_t counted = numbering_.ReadPiece(at, at + n);
    lines_.push_back(CountedLine{counted, static_cast<uint32_t>(starts_.size())});
  }
  // The length of the line at `at`, its line feed included, where it lies
  // whole among the `n` bytes and is read as it stands: one piece, no CR,
  // no Ctrl-Z. 0 for any other.
  static size_t PlainLineAt(const char* at, size_t n) {
    const void* feed = std::memchr(at, '\n', std::min(n, kPieceChars));
    if (!feed) return 0;
    size_t length = static_cast<size_t>(static_cast<const char*>(feed) - at) + 1;
    if (std::memchr(at, '\r', length) || std::memchr(at, kCtrlZ, length)) return 0;
    return length;
  }
  ModuleCounter numbering_;  // the import's line counter through the file
  std::string piece_;
  bool atLineStart_ = true;
  bool crHeld_ = false;
  bool ended_ = false;
  uint64_t endOffset_ = 0;
};

// Up to `size` bytes of the file from `offset`. On Linux at an offset of
// its own, the file's position left as it is, so that the scan may run
// while the import reads the program; elsewhere from the position, which
// the scan alone moves (it runs after the import there).
ssize_t ReadFrom(int fd, char* into, size_t size, uint64_t offset) {
#ifdef __linux__
  return pread(fd, into, size, static_cast<off_t>(offset));
#else
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return -1;
  return read(fd, into, static_cast<unsigned>(size));
#endif
}

// The pictures' writers read the program's lines side by side, each at
// its own offset where the system reads at one; elsewhere one seek and
// read at a time on the shared handle.
bool ReadAt(int fd, uint64_t offset, size_t length, std::string* bytes) {
#ifndef __linux__
  static std::mutex reading;
  std::lock_guard<std::mutex> hold(reading);
#endif
  bytes->resize(length);
  for (size_t done = 0; done < length;) {
    ssize_t n = ReadFrom(fd, &(*bytes)[done], length - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Whether the scan may run beside the import: on Linux, where the address
// space is not limited (under a limit, the import has all it allows, as
// when no output shows the blocks).
bool ScanBesideImport() {
#ifdef __linux__
  struct rlimit space;
  return getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur == RLIM_INFINITY;
#else
  return false;
#endif
}

bool ScanProgram(int fd, ProgramScan* scan) {
  std::vector<char> buffer(kReadChunk);
  uint64_t offset = 0;
  while (!scan->Ended()) {
    ssize_t n = ReadFrom(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    scan->Take(buffer.data(), static_cast<size_t>(n), offset);
    offset += static_cast<uint64_t>(n);
  }
  scan->Finish(scan->Ended() ? scan->EndOffset() : offset);
  return true;
}

}  // namespace

// The program's lines scanned by a thread of their own while the import
// runs: the scan needs the program alone, and the import's drawing only
// what comes after it.
class BlockScanAhead {
 public:
  explicit BlockScanAhead(int fd) : fd_(fd) { thread_ = TryThread(&BlockScanAhead::Run, this); }
  ~BlockScanAhead() {
    if (thread_.joinable()) thread_.join();
  }
  BlockScanAhead(const BlockScanAhead&) = delete;
  BlockScanAhead& operator=(const BlockScanAhead&) = delete;

  // Whether the thread ran; then *scanned says whether the program was
  // read, and the scan is moved to *scan. What the thread threw (no
  // memory) is thrown here.
  bool Take(ProgramScan* scan, bool* scanned) {
    if (!thread_.joinable()) return false;
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    *scanned = scanned_;
    if (scanned_) *scan = std::move(scan_);
    return true;
  }

 private:
  void Run() {
    try {
      scanned_ = ScanProgram(fd_, &scan_);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  int fd_;
  ProgramScan scan_;
  bool scanned_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

namespace {

// The number a line-number text shows, false for a text that is none.
bool LabelNumber(const EntityHeader* record, uint32_t bytes, int32_t* number) {
  if (record->kind != kKindText || bytes <= kTextHeadLength) return false;
  const char* text = reinterpret_cast<const TextEntity*>(record)->text;
  size_t chars = strnlen(text, bytes - kTextHeadLength);
  if (chars == 0 || chars > 11) return false;
  const char* at = text;
  const char* end = text + chars;
  bool minus = *at == '-';
  if (minus) ++at;
  if (at == end) return false;
  // 32-bit arithmetic, as the import's counter.
  uint32_t digits = 0;
  for (const char* d = at; d < end; ++d) {
    if (*d < '0' || *d > '9') return false;
    digits = digits * 10u + uint32_t(*d - '0');
  }
  *number = static_cast<int32_t>(minus ? 0u - digits : digits);
  return true;
}

// Each entity of the drawing gets the file line of the first labelled
// block after it: its own block's label follows its move, and the dots of
// a block come before its move.
// Indexed by id from the first entity's.
std::vector<uint32_t> LinesOfEntities(const std::vector<CountedLine>& lines) {
  const std::vector<IndexEntry>& index = DrawingIndex();
  uint32_t firstId = index.front().id;
  std::vector<uint32_t> lineOfEntity(index.back().id - firstId + 1, 0);
  size_t next = 0, unplaced = 0;
  for (size_t i = 0; i < index.size(); ++i) {
    int32_t number;
    if (!LabelNumber(index[i].record, ReadableBytes(index[i]), &number)) continue;
    size_t found = next;
    while (found < lines.size() && lines[found].lineNo != number) ++found;
    if (found == lines.size()) continue;  // a text no line counts to
    for (size_t e = unplaced; e <= i; ++e) lineOfEntity[index[e].id - firstId] = lines[found].fileLine;
    unplaced = i + 1;
    next = found + 1;
  }
  return lineOfEntity;
}

// The lines of the entities that stay once the labels lent to the import
// are dropped: every text, as the import makes no other.
std::vector<uint32_t> WithoutLabels(const std::vector<uint32_t>& lineOfEntity) {
  const std::vector<IndexEntry>& index = DrawingIndex();
  uint32_t firstId = index.front().id;
  std::vector<uint32_t> kept;
  kept.reserve(lineOfEntity.size() / 2 + 1);
  for (const IndexEntry& entry : index) {
    if (entry.record->kind != kKindText) kept.push_back(lineOfEntity[entry.id - firstId]);
  }
  return kept;
}

// Reads the program through a handle of its own: the program's may be
// closed, and its number given to another file, while the drawing still
// shows the blocks.
ProgramReader ReaderOf(int programFd) {
  auto held = std::shared_ptr<int>(new int(dup(programFd)), [](int* fd) {
    if (*fd >= 0) close(*fd);
    delete fd;
  });
  return [held](uint64_t offset, size_t length, std::string* bytes) {
    return *held >= 0 && ReadAt(*held, offset, length, bytes);
  };
}

// Notes the blocks of the drawing's entities from the program's lines, or
// from the lines the import read instead where they are given;
// `lent`: the drawing holds labels that are to be dropped after; `ahead`:
// the scan started beside the import, or null.
void NoteSources(const ProgramInput& program, const std::vector<CountedLine>* importLines,
                 bool lent, BlockScanAhead* ahead) {
  if (DrawingIndex().empty()) return;
  ProgramScan scan;
  bool scanned = false;
  if (!ahead || !ahead->Take(&scan, &scanned)) scanned = ScanProgram(program.fd, &scan);
  if (!scanned) return;
  const std::vector<CountedLine>& counted = importLines ? *importLines : scan.lines_;
  EntitySources sources;
  sources.firstId = DrawingIndex().front().id;
  sources.lineOfEntity = LinesOfEntities(counted);
  for (const auto& same : TakeSameBlocks()) {
    size_t at = same.first - sources.firstId, of = same.second - sources.firstId;
    if (at < sources.lineOfEntity.size() && of < sources.lineOfEntity.size()) {
      sources.lineOfEntity[at] = sources.lineOfEntity[of];
    }
  }
  if (lent) sources.lineOfEntity = WithoutLabels(sources.lineOfEntity);
  sources.lineStarts = std::move(scan.starts_);
  sources.counterAtLine.assign(sources.lineStarts.size() - 1, 0);
  for (const CountedLine& line : counted) {
    if (line.fileLine >= 1 && line.fileLine <= sources.counterAtLine.size()) {
      sources.counterAtLine[line.fileLine - 1] = line.lineNo;
    }
  }
  sources.read = ReaderOf(program.fd);
  SetEntitySources(std::move(sources));
}

}  // namespace

bool OutputShowsBlocks(const std::string& out) {
  for (const char* ending : kOutputsShowingBlocks) {
    if (EndsWithNoCase(out, ending)) return true;
  }
  return false;
}

bool AnyOutputShowsBlocks(const CommandLine& line) {
  for (const std::string& out : OutputsOf(line)) {
    if (OutputShowsBlocks(out == "-" ? line.formats[0] : out)) return true;
  }
  return false;
}

BlockLabels LabelBlocksFor(const CommandLine& line, const ProgramInput& program) {
  BlockLabels labels;
  if (!AnyOutputShowsBlocks(line)) return labels;
  if (ScanBesideImport()) labels.ahead = std::make_shared<BlockScanAhead>(program.fd);
  if (!line.sessions.empty() || line.transcript) return labels;
  labels.lent = LendLineNumbers(&labels.stored);
  return labels;
}

void GiveBackLabels(const BlockLabels& labels) {
  if (labels.lent) RestoreImportSettings(labels.stored);
}

bool NoteEntityBlocks(const ProgramInput& program, const std::vector<CountedLine>* importLines,
                      BlockLabels* labels, EntityCounts* made) {
  ClearEntitySources();
  // What is noted is a help to the output: where there is no memory for
  // it the output is written without it, as the drawing is the same.
  bool noted = true;
  try {
    NoteSources(program, importLines, labels->lent, labels->ahead.get());
  } catch (const std::bad_alloc&) {
    ClearEntitySources();
    noted = false;
  }
  if (labels->lent) {
    DropAppendedRecords([](const EntityHeader* record) { return record->kind == kKindText; });
    labels->lent = false;
    *made = AppendedEntities();
  }
  return noted;
}
