// The scan of a large program in pieces, one a thread, each piece a run of
// whole lines read with positioned reads (the descriptor's offset is left
// to its other readers), put together in the file's order.
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "host/base/threads.h"
#include "host/dialect/g_codes.h"
#include "host/dialect/scan_piece.h"

namespace {

constexpr char kCtrlZ = 0x1A;
// A piece is read so many bytes at a time, at most (more for a line that
// is longer).
constexpr size_t kReadBytes = 1 << 18;
// The least size of a piece: a file shorter than two is read as one piece,
// where threads would cost more than they save.
constexpr uint64_t kLeastPieceBytes = 1 << 20;
// How far past a split a line feed is looked for; where a line is longer
// than that, its piece goes on into the next one.
constexpr size_t kSplitSearchBytes = 1 << 16;
// The import reads a line in pieces of at most so many characters.
constexpr uint64_t kImportPieceChars = 249;
// The end of the last piece: the file's, whatever its size is by then.
constexpr uint64_t kFileEnd = UINT64_MAX;

#ifndef _WIN32

// A positioned read of up to `size` bytes at `offset`: how many were read,
// 0 at the file's end, < 0 on failure.
ssize_t ReadAt(int fd, char* into, size_t size, uint64_t offset) {
  for (;;) {
    ssize_t n = pread(fd, into, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Where the first line that starts at or after `offset` (> 0) starts: just
// after the first line feed at or after offset - 1. False where the file
// holds none there or within kSplitSearchBytes, or can't be read.
bool LineStartFrom(int fd, uint64_t offset, uint64_t* start) {
  std::unique_ptr<char[]> bytes(new char[kSplitSearchBytes]);
  ssize_t n = ReadAt(fd, bytes.get(), kSplitSearchBytes, offset - 1);
  if (n <= 0) return false;
  const void* feed = std::memchr(bytes.get(), '\n', static_cast<size_t>(n));
  if (!feed) return false;
  *start = offset + static_cast<uint64_t>(static_cast<const char*>(feed) - bytes.get());
  return true;
}

// The import's lines of a line of `chars` characters, its line feed
// counted.
uint64_t ImportPieces(uint64_t chars) {
  return chars <= kImportPieceChars ? 1 : (chars + kImportPieceChars - 1) / kImportPieceChars;
}

// One line of the piece, up to its line feed: a CR right before it is no
// part of it.
void ScanPieceLine(const char* at, const char* feed, PieceScan* piece, ScanState* state) {
  const char* end = feed > at && feed[-1] == '\r' ? feed - 1 : feed;
  ++piece->fileLines;
  piece->importLines += ImportPieces(static_cast<uint64_t>(end - at) + 1);
  ScanLine(at, end, ++piece->lines, state, &piece->found, &piece->entry);
}

// The last line, ended by the file's end or by a Ctrl-Z: a line where it
// holds anything but a CR; counted where it holds anything.
void ScanLastLine(const char* at, const char* limit, PieceScan* piece, ScanState* state) {
  if (limit == at) return;
  ++piece->fileLines;
  piece->importLines += ImportPieces(static_cast<uint64_t>(limit - at));
  const char* end = limit[-1] == '\r' ? limit - 1 : limit;
  if (end > at) ScanLine(at, end, ++piece->lines, state, &piece->found, &piece->entry);
}

// Scans bytes [begin, end) of `fd` from the state the program starts in,
// or from an unknown one after its start: whole lines each ending at a line
// feed, or up to the file's end where `end` is kFileEnd; there the last
// line needs no line feed, and is a line where it holds anything but a CR.
// A Ctrl-Z ends the file. False when a read fails, or where a piece that
// is not the last one doesn't end at a line feed (the file changed).
bool ScanPiece(int fd, uint64_t begin, uint64_t end, std::vector<char>* into, PieceScan* piece) {
  ScanState state = begin == 0 ? ScanState() : UnknownEntry();
  std::vector<char>& buffer = *into;
  size_t kept = 0;  // the bytes of a line begun, at the buffer's start
  for (uint64_t at = begin;;) {
    if (kept >= buffer.size() / 2) buffer.resize(buffer.size() * 2);  // a long line
    size_t room = buffer.size() - kept;
    size_t wanted = end == kFileEnd ? room : static_cast<size_t>(std::min<uint64_t>(room, end - at));
    ssize_t n = wanted > 0 ? ReadAt(fd, buffer.data() + kept, wanted, at) : 0;
    if (n < 0 || (n == 0 && end != kFileEnd && at < end)) return false;
    at += static_cast<uint64_t>(n);
    char* read = buffer.data() + kept;
    const char* stop = static_cast<const char*>(std::memchr(read, kCtrlZ, static_cast<size_t>(n)));
    const char* limit = stop ? stop : read + n;
    const char* line = buffer.data();
    for (const char* feed; (feed = static_cast<const char*>(
                                std::memchr(line, '\n', static_cast<size_t>(limit - line))));
         line = feed + 1) {
      ScanPieceLine(line, feed, piece, &state);
    }
    if (stop || n == 0) {
      if (!stop && end != kFileEnd && line < limit) return false;
      ScanLastLine(line, limit, piece, &state);
      piece->ended = stop != nullptr;
      break;
    }
    kept = static_cast<size_t>(limit - line);
    std::memmove(buffer.data(), line, kept);
  }
  piece->exit = state;
  return true;
}

// A thread that scans pieces, on a small stack of its own that goes with
// it, and into memory given before it starts: the stacks the system keeps
// for its threads after they end, and the heaps it makes for threads that
// allocate, would hold address space that the import needs after the scan
// (the host is a 32-bit process).
struct PieceWorker {
  std::function<void()> run;
  std::vector<char> buffer;  // what the piece reads into
  pthread_t thread{};
  char* stack = nullptr;  // the stack and the guard page below it, where started
  size_t stackBytes = 0;
};
constexpr size_t kStackBytes = 256 << 10;

void* RunWorker(void* worker) {
  static_cast<PieceWorker*>(worker)->run();
  return nullptr;
}

bool StartWorker(PieceWorker* worker) {
  if (ThreadsRefused()) return false;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t bytes = kStackBytes + page;
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                     -1, 0);
  if (stack == MAP_FAILED) return false;
  pthread_attr_t attributes;
  bool started = mprotect(stack, page, PROT_NONE) == 0 && pthread_attr_init(&attributes) == 0;
  if (started) {
    started = pthread_attr_setstack(&attributes, static_cast<char*>(stack) + page, kStackBytes) == 0 &&
              pthread_create(&worker->thread, &attributes, RunWorker, worker) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    munmap(stack, bytes);
    return false;
  }
  worker->stack = static_cast<char*>(stack);
  worker->stackBytes = bytes;
  return true;
}

void JoinWorker(PieceWorker* worker) {
  if (!worker->stack) return;
  pthread_join(worker->thread, nullptr);
  munmap(worker->stack, worker->stackBytes);
  worker->stack = nullptr;
}

// Room for all a piece may keep, so that a worker allocates nothing.
void MakeRoom(PieceScan* piece) {
  for (FirstLines& lines : piece->found.found) lines.first.reserve(FirstLines::kShown);
  piece->found.noPoint.first.reserve(FirstLines::kShown);
  piece->found.otherLetters.reserve(26);
  EntryDependent& entry = piece->entry;
  for (FirstLines* lines : {&entry.unsetArcs, &entry.unsetPlaneArcs, &entry.unsetMotionArcs,
                            &entry.cycles, &entry.cycleLetters}) {
    lines->first.reserve(FirstLines::kShown);
  }
}

// The pieces' starts: the file's, and the line start after each split.
std::vector<uint64_t> PieceStarts(int fd, const std::vector<uint64_t>& splits) {
  std::vector<uint64_t> starts{0};
  for (uint64_t split : splits) {
    uint64_t start = 0;
    if (split > 0 && LineStartFrom(fd, split, &start) && start > starts.back()) {
      starts.push_back(start);
    }
  }
  return starts;
}

#endif  // _WIN32

// Adds each item of a list "A and B" to another, in order.
void AddEachOnce(std::string* list, const std::string& items) {
  static const std::string kAnd = " and ";
  for (size_t at = 0; at < items.size();) {
    size_t next = items.find(kAnd, at);
    if (next == std::string::npos) next = items.size();
    AddOnce(list, items.substr(at, next - at));
    at = next == items.size() ? next : next + kAnd.size();
  }
}

// What the piece found that depends on the state it starts in, settled by
// `state`, the state the pieces before it left.
void MergeEntryDependent(const EntryDependent& entry, const ScanState& state, uint64_t offset,
                         ProgramScan* scan) {
  FirstLines& arcs = scan->Of(Construct::kPlaneArc);
  bool arc = state.motion == 20 || state.motion == 30;
  bool outOfPlane = state.plane != 170;
  const char* plane = state.plane == 180 ? "G18" : "G19";
  if (arc && outOfPlane && entry.unsetArcs.count > 0) {
    arcs.Append(entry.unsetArcs, offset);
    AddOnce(&scan->planes, plane);
  }
  if (outOfPlane && entry.unsetPlaneArcs.count > 0) {
    arcs.Append(entry.unsetPlaneArcs, offset);
    AddOnce(&scan->planes, plane);
  }
  if (arc) {
    arcs.Append(entry.unsetMotionArcs, offset);
    AddEachOnce(&scan->planes, entry.unsetMotionPlanes);
  }
  if (IsCycleCode(state.motion)) {
    scan->Of(Construct::kCannedCycle).Append(entry.cycles, offset);
    scan->Of(Construct::kCycleLetter).Append(entry.cycleLetters, offset);
  }
}

// What the piece found by itself, its lines `offset` after the program's
// first. The unit switch is the program's, settled after the last piece.
void MergeFound(const ProgramScan& found, uint64_t offset, ProgramScan* scan) {
  for (int c = 0; c < static_cast<int>(Construct::kCount); ++c) {
    if (c != static_cast<int>(Construct::kUnitSwitch)) scan->found[c].Append(found.found[c], offset);
  }
  scan->coordinates += found.coordinates;
  scan->noPoint.Append(found.noPoint, offset);
  for (const std::string& letter : found.otherLetters) {
    if (std::find(scan->otherLetters.begin(), scan->otherLetters.end(), letter) ==
        scan->otherLetters.end()) {
      scan->otherLetters.push_back(letter);
    }
  }
  AddEachOnce(&scan->centreModes, found.centreModes);
  AddEachOnce(&scan->planes, found.planes);
  scan->definesSubprograms = scan->definesSubprograms || found.definesSubprograms;
  if (scan->firstUnits == DrawingUnits::kUnknown) scan->firstUnits = found.firstUnits;
}

// The state after a piece that left `exit`: what it set, and the first
// two lines of the program that hold anything.
void PassOver(const ScanState& exit, ScanState* state) {
  if (exit.plane != kUnknownPlane) state->plane = exit.plane;
  if (exit.motion != kUnknownMotion) state->motion = exit.motion;
  for (int i = 0; i < exit.starts && state->starts < 2; ++i, ++state->starts) {
    state->percentStart[state->starts] = exit.percentStart[i];
    state->numberStart[state->starts] = exit.numberStart[i];
  }
}

}  // namespace

void MergePieces(const std::vector<PieceScan>& pieces, ProgramScan* scan) {
  ScanState state;  // the program's start
  uint64_t lines = 0;
  for (const PieceScan& piece : pieces) {
    MergeEntryDependent(piece.entry, state, lines, scan);
    MergeFound(piece.found, lines, scan);
    PassOver(piece.exit, &state);
    lines += piece.lines;
    scan->fileLines += piece.fileLines;
    scan->importLines += piece.importLines;
    if (piece.ended) break;
  }
  // Every G20 or G21 of the units other than the first ones switches them.
  if (scan->firstUnits != DrawingUnits::kUnknown) {
    scan->Of(Construct::kUnitSwitch) = scan->Of(scan->firstUnits == DrawingUnits::kInches
                                                    ? Construct::kMillimetres
                                                    : Construct::kInches);
  }
  scan->tapeFormat = state.starts == 2 && state.percentStart[0] && state.numberStart[1] &&
                     scan->Of(Construct::kSemicolonComment).count == 0;
  scan->linesCounted = true;
}

bool ScanProgramInPieces(int fd, const std::vector<uint64_t>& splits, unsigned threads,
                         ProgramScan* scan) {
#ifdef _WIN32
  (void)fd, (void)splits, (void)threads, (void)scan;
  return false;  // no positioned reads: the scan in order
#else
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  // No more than the file holds (and a byte to see its end by).
  size_t bufferBytes = static_cast<size_t>(
      std::min<uint64_t>(kReadBytes, static_cast<uint64_t>(std::max<off_t>(info.st_size, 0)) + 1));
  std::vector<uint64_t> starts = PieceStarts(fd, splits);
  size_t count = starts.size();
  std::vector<PieceScan> pieces(count);
  for (PieceScan& piece : pieces) MakeRoom(&piece);
  std::unique_ptr<bool[]> read(new bool[count]());
  std::atomic<size_t> next{0};
  size_t workers = std::max<size_t>(1, std::min<size_t>(threads, count));
  std::vector<PieceWorker> helpers(workers - 1);
  for (PieceWorker& worker : helpers) worker.buffer.resize(bufferBytes);
  PieceWorker caller;
  caller.buffer.resize(bufferBytes);
  auto scanPieces = [&](PieceWorker* worker) {
    for (size_t i; (i = next++) < count;) {
      uint64_t end = i + 1 < count ? starts[i + 1] : kFileEnd;
      read[i] = ScanPiece(fd, starts[i], end, &worker->buffer, &pieces[i]);
    }
  };
  for (PieceWorker& worker : helpers) {
    worker.run = [&scanPieces, &worker] { scanPieces(&worker); };
    if (!StartWorker(&worker)) break;  // the pieces left are the caller's
  }
  scanPieces(&caller);
  for (PieceWorker& worker : helpers) JoinWorker(&worker);
  if (!std::all_of(read.get(), read.get() + count, [](bool ok) { return ok; })) return false;
  ProgramScan merged;
  MergePieces(pieces, &merged);
  *scan = std::move(merged);
  return true;
#endif
}

bool ScanProgram(int fd, ProgramScan* scan) {
  // Read as pieces even where there is one, on the calling thread: the
  // pieces count the lines besides.
  unsigned threads = UsableProcessors();
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    uint64_t size = static_cast<uint64_t>(info.st_size);
    uint64_t count = std::max<uint64_t>(1, std::min<uint64_t>(threads, size / kLeastPieceBytes));
    std::vector<uint64_t> splits;
    for (uint64_t i = 1; i < count; ++i) splits.push_back(size * i / count);
    if (ScanProgramInPieces(fd, splits, threads, scan)) return true;
  }
  return ScanProgramInOrder(fd, scan);
}
