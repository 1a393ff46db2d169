// Whole-file reads and OutputFile, the same on every system; what differs
// between the systems is in file_system.h.
#include "host/base/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/base/device.h"
#include "host/base/failure.h"
#include "host/base/file_system.h"
#include "host/base/threads.h"

using file_system::Fail;

namespace {

// How much is handed to the system between two requests to write it back.
constexpr unsigned long long kWritebackStep = 8ull << 20;
constexpr size_t kReadChunk = 1 << 16;
// The temporary file is named after the target, cut so that the name stays
// within a folder entry's 255 bytes.
constexpr size_t kMaxTempStem = 200;
// What marks a temporary file as the host's own, before the random part
// that mkstemp fills in: a save removes only what bears it.
const char kTempTag[] = ".xphost-";
constexpr size_t kTempRandomChars = 6;

std::function<void(const std::string&)> notices;

// ".NAME.xphost-", NAME being the target's name in its folder.
std::string TemporaryPrefix(const std::string& folder, const std::string& target) {
  return "." + target.substr(folder.size()).substr(0, kMaxTempStem) + kTempTag;
}

std::string SizeText(size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Reads up to the end, or to one byte past the limit (enough to tell that
// there is more). The bytes go into pieces, each allocated once at its full
// size and filled: a file of the size expected is read into one, and an
// endless device never makes a piece reach for more than the limit (a
// growing string would double its room past it).
bool ReadAll(int fd, size_t limit, size_t expected, std::string* bytes, std::string* reason) {
  std::vector<std::string> pieces;
  size_t total = 0, room = std::max(expected + 1, kReadChunk);
  bool end = false;
  while (!end) {
    std::string piece;
    piece.reserve(std::min(room, limit + 1 - total));
    piece.resize(piece.capacity());
    size_t filled = 0;
    while (filled < piece.size()) {
      int n = file_system::ReadSome(fd, &piece[filled], piece.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno, reason);
      if (n == 0) {
        end = true;
        break;
      }
      filled += static_cast<size_t>(n);
    }
    piece.resize(filled);
    total += filled;
    pieces.push_back(std::move(piece));
    if (total > limit) {
      *reason = "it holds more than " + SizeText(limit);
      return false;
    }
    room = 2 * room;
  }
  if (pieces.size() == 1) {
    bytes->swap(pieces[0]);
    return true;
  }
  std::string whole;
  whole.reserve(total);
  for (const std::string& piece : pieces) whole += piece;
  bytes->swap(whole);
  return true;
}

}  // namespace

namespace file_system {

bool Fail(int code, std::string* reason) {
  *reason = std::strerror(code);
  return false;
}

static bool FillFile(int fd, const FileFiller& fill, std::string* reason) {
  OutputFile file(fd);
  std::string own;
  bool filled = fill(&file, &own);
  file.Flush();
  if (file.Failed()) return Fail(file.Error(), reason);
  if (!filled) {
    *reason = own.empty() ? "writing failed" : own;
    return false;
  }
  return true;
}

// A failure thrown while the file fills (no memory for a buffer, a
// formatter's allocation) is the write's failure, so that the caller
// removes the temporary file as for any other.
bool Fill(int fd, const FileFiller& fill, std::string* reason) {
  try {
    return FillFile(fd, fill, reason);
  } catch (const std::exception& failure) {
    *reason = ReasonOf(failure);
    return false;
  }
}

std::string TemporaryPattern(const std::string& folder, const std::string& target) {
  return folder + TemporaryPrefix(folder, target) + std::string(kTempRandomChars, 'X');
}

bool IsTemporaryOf(const std::string& entry, const std::string& folder, const std::string& target) {
  std::string prefix = TemporaryPrefix(folder, target);
  if (entry.size() != prefix.size() + kTempRandomChars) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  auto random = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  return std::all_of(entry.begin() + prefix.size(), entry.end(), random);
}

std::string LockFileName(const std::string& folder, const std::string& target) {
  return folder + "." + target.substr(folder.size()).substr(0, kMaxTempStem) + ".lock";
}

void Notice(const std::string& text) {
  if (notices) notices(text);
}

std::string StaleRemovedText(size_t count, const std::string& path) {
  return "removed " + std::to_string(count) +
         (count == 1 ? " stale temporary file of " : " stale temporary files of ") + path;
}

}  // namespace file_system

ReadResult ReadWholeFile(const std::string& path, size_t limit, std::string* bytes,
                         std::string* reason) {
  int fd = file_system::OpenForReading(path.c_str());
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::kMissing;
    return Fail(errno, reason), ReadResult::kFailed;
  }
  size_t expected = 0;
  struct stat st;
  bool ok = true;
  if (fstat(fd, &st) != 0) {
    ok = Fail(errno, reason);
  } else if (S_ISDIR(st.st_mode)) {
    ok = Fail(EISDIR, reason);
  } else if (IsRefusedDevice(fd)) {
    *reason = kDeviceReason;
    ok = false;
  } else if (S_ISREG(st.st_mode)) {
    if (static_cast<unsigned long long>(st.st_size) > limit) {
      *reason = "it holds more than " + SizeText(limit);
      ok = false;
    }
    expected = static_cast<size_t>(std::min<unsigned long long>(st.st_size, limit));
  }
  if (ok) ok = ReadAll(fd, limit, expected, bytes, reason);
  file_system::CloseFile(fd);
  return ok ? ReadResult::kRead : ReadResult::kFailed;
}

bool ReadStandardInput(size_t limit, std::string* bytes, std::string* reason) {
  if (IsRefusedDevice(0)) {
    *reason = kDeviceReason;
    return false;
  }
  return ReadAll(0, limit, 0, bytes, reason);
}

// The system's side of an OutputFile: every write checked, the disk asked
// to write back as it goes. A thread of its own writes one buffer while the
// file fills the next; where none can be had (no memory for its stack or
// for a second buffer), the buffers are written as they come.
//
// The buffers given to it are written in the order given, each whole
// unless a write fails; at most one waits for the thread at a time.
class OutputFile::Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  ~Sink();

  // Takes the buffer's first `size` bytes to be written and leaves in
  // *buffer one to fill next. The first failure's errno, or 0.
  int Take(std::unique_ptr<char[]>* buffer, size_t size);
  // Writes the last `size` bytes once all taken before is written; the
  // first failure's errno, or 0.
  int Finish(const char* data, size_t size);

 private:
  void Run();
  bool Started();
  void WriteThrough(const char* data, size_t size);
  // Asks the system to start writing what was handed to it since the last
  // time to the disk, so that the sync at the end waits only for the rest.
  void StartWriteback();

  int fd_;
  int error_ = 0;
  unsigned long long given_ = 0;         // bytes given by Take and Finish
  unsigned long long handed_ = 0;        // of those, handed to the system
  unsigned long long written_back_ = 0;  // of those, asked to go to the disk
  bool writeback_ = true;                // false where the file can't

  // The thread writes `pending_` while `busy_`; the rest of this object is
  // the thread's then, and the file's otherwise.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<char[]> pending_;
  size_t pending_size_ = 0;
  unsigned queued_ = 0, done_ = 0;  // buffers given to the thread, and written by it
  bool busy_ = false, stop_ = false, threadless_ = false;
  std::thread thread_;
};

OutputFile::Sink::~Sink() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Whether the thread runs, started at the first buffer; a system that
// refuses one (no memory for its stack) gets its buffers written as they
// come.
bool OutputFile::Sink::Started() {
  if (thread_.joinable() || threadless_) return !threadless_;
  thread_ = TryThread(&Sink::Run, this);
  threadless_ = !thread_.joinable();
  return !threadless_;
}

void OutputFile::Sink::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    assert(queued_ == done_ + 1 && "the thread writes the one buffer given, the next in order");
    lock.unlock();
    WriteThrough(pending_.get(), pending_size_);
    lock.lock();
    ++done_;
    busy_ = false;
    changed_.notify_all();
  }
}

int OutputFile::Sink::Take(std::unique_ptr<char[]>* buffer, size_t size) {
  assert(size <= kBufferSize);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  assert(queued_ == done_ && "the buffer given before is written before the next is given");
  if (error_) return error_;
  given_ += size;
  if (!pending_) pending_.reset(new (std::nothrow) char[kBufferSize]);
  if (!pending_ || !Started()) {
    WriteThrough(buffer->get(), size);
    return error_;
  }
  std::swap(pending_, *buffer);
  pending_size_ = size;
  ++queued_;
  busy_ = true;
  changed_.notify_all();
  return 0;
}

int OutputFile::Sink::Finish(const char* data, size_t size) {
  assert(size <= kBufferSize);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  assert(queued_ == done_ && "every buffer given to the thread is written");
  given_ += size;
  WriteThrough(data, size);
  assert((error_ != 0 || handed_ == given_) && "every byte given reached the system");
  return error_;
}

void OutputFile::Sink::WriteThrough(const char* data, size_t size) {
  while (size > 0 && error_ == 0) {
    int n = file_system::WriteSome(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n == 0) error_ = EIO;  // no progress: never loop on it
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
    handed_ += static_cast<unsigned>(n);
  }
  if (handed_ - written_back_ >= kWritebackStep) StartWriteback();
}

// A large drawing would otherwise sit in the page cache until the sync
// before the rename, which then waits for all of it; started as it goes,
// the disk writes while the rest is formatted. Only a hint: where it is
// refused (a pipe, a device), the file is written as before.
void OutputFile::Sink::StartWriteback() {
  if (writeback_) {
    writeback_ = file_system::StartWriteback(fd_, written_back_, handed_ - written_back_);
  }
  written_back_ = handed_;
}

OutputFile::OutputFile(int fd) : buffer_(new char[kBufferSize]), sink_(new Sink(fd)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::HandOn() {
  if (error_) return false;
  error_ = sink_->Take(&buffer_, used_);
  used_ = 0;
  return error_ == 0;
}

bool OutputFile::WriteOnward(const char* data, size_t size) {
  while (size > 0 && error_ == 0) {
    if (used_ == kBufferSize && !HandOn()) break;
    size_t part = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, data, part);
    used_ += part, data += part, size -= part;
  }
  return error_ == 0;
}

bool OutputFile::Flush() {
  if (error_) return false;
  error_ = sink_->Finish(buffer_.get(), used_);
  used_ = 0;
  return error_ == 0;
}

void SetFileNotices(std::function<void(const std::string&)> notice) { notices = std::move(notice); }

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + path + ": " + reason;
}
