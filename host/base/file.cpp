#include "host/base/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace {

// How much is handed to the system between two requests to write it back.
constexpr unsigned long long kWritebackStep = 8ull << 20;
constexpr size_t kReadChunk = 1 << 16;
// The temporary file is named after the target, cut so that the name stays
// within a folder entry's 255 bytes.
constexpr size_t kMaxTempStem = 200;

std::string Reason(int code) { return std::strerror(code); }

bool Fail(int code, std::string* reason) {
  *reason = Reason(code);
  return false;
}

std::string SizeText(size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// ---- What differs between the systems -------------------------------------

#if defined(_WIN32)

int OpenForReading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int ReadSome(int fd, char* into, size_t size) {
  return _read(fd, into, static_cast<unsigned>(std::min<size_t>(size, 1 << 30)));
}
int WriteSome(int fd, const char* from, size_t size) {
  return _write(fd, from, static_cast<unsigned>(std::min<size_t>(size, 1 << 30)));
}
int CloseFile(int fd) { return _close(fd); }

bool IsFolder(const char* path) {
  struct _stat st;
  return _stat(path, &st) == 0 && (st.st_mode & _S_IFDIR);
}

// The folder part of a path, with its closing separator ("" for none).
std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  if (cut != std::string::npos) return path.substr(0, cut + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);  // "C:name"
  return std::string();
}

std::string WindowsReason(DWORD code) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof(text), nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
  if (n == 0) return "Windows error " + std::to_string(code);
  return std::string(text, n);
}

#else

int OpenForReading(const char* path) { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY); }
int ReadSome(int fd, char* into, size_t size) {
  return static_cast<int>(read(fd, into, std::min<size_t>(size, 1 << 30)));
}
int WriteSome(int fd, const char* from, size_t size) {
  return static_cast<int>(write(fd, from, std::min<size_t>(size, 1 << 30)));
}
int CloseFile(int fd) { return close(fd); }

bool IsFolder(const char*) { return false; }  // fstat tells, after the open

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The file that `path` leads to through symbolic links (`path` itself when
// it is none); it need not exist, as for a link to a file not yet written.
bool FollowLinks(const std::string& path, std::string* target, std::string* reason) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) break;
      return Fail(errno, reason);
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hops == 40) return Fail(ELOOP, reason);  // as many as the system follows
    std::vector<char> link(static_cast<size_t>(st.st_size) + 256);
    ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return Fail(errno, reason);
    if (static_cast<size_t>(n) == link.size()) return Fail(ENAMETOOLONG, reason);
    std::string next(link.data(), static_cast<size_t>(n));
    at = next[0] == '/' ? next : FolderOf(at) + next;
  }
  *target = at;
  return true;
}

// Makes the rename itself last; a folder that can't be synced still holds
// the new file.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// While it lives, a pipe whose reader has gone is an EPIPE from write, not
// the end of the process.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~PipeSignalIgnored() { sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_;
};

#endif

// ---- Reading ----------------------------------------------------------------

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
      int n = ReadSome(fd, &piece[filled], piece.size() - filled);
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

// ---- Writing ----------------------------------------------------------------

// Fills the open file and hands everything to the system; the file's own
// failure is the reason before the filler's.
bool Fill(int fd, const FileFiller& fill, std::string* reason) {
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

#if defined(_WIN32)

bool WriteDirectly(const std::string& path, const FileFiller& fill, std::string* reason) {
  int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY);
  if (fd < 0) return Fail(errno, reason);
  bool ok = Fill(fd, fill, reason);
  if (_close(fd) != 0 && ok) ok = Fail(errno, reason);
  return ok;
}

bool WriteOnThisSystem(const std::string& path, const FileFiller& fill, std::string* reason) {
  struct _stat st;
  if (_stat(path.c_str(), &st) == 0) {
    if (st.st_mode & _S_IFDIR) return Fail(EISDIR, reason);
    if (st.st_mode & _S_IFCHR) return WriteDirectly(path, fill, reason);
  } else if (errno != ENOENT) {
    return Fail(errno, reason);
  }
  std::string folder = FolderOf(path);
  std::string name = path.substr(folder.size()).substr(0, kMaxTempStem);
  std::string temp = folder + "." + name + ".XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  int fd = mkstemp(pattern.data());
  if (fd < 0) return Fail(errno, reason);
  temp = pattern.data();
  _setmode(fd, _O_BINARY);
  bool ok = Fill(fd, fill, reason);
  if (ok && _commit(fd) != 0) ok = Fail(errno, reason);
  if (_close(fd) != 0 && ok) ok = Fail(errno, reason);
  if (ok && !MoveFileExA(temp.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *reason = WindowsReason(GetLastError());
    ok = false;
  }
  if (!ok) _unlink(temp.c_str());
  return ok;
}

#else

bool WriteDirectly(const std::string& path, const FileFiller& fill, std::string* reason) {
  PipeSignalIgnored quiet;
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(errno, reason);
  bool ok = Fill(fd, fill, reason);
  if (close(fd) != 0 && ok) ok = Fail(errno, reason);
  return ok;
}

// The new file beside `target`, renamed over it once complete. `old` is
// the file it replaces, if there is one.
bool WriteBeside(const std::string& target, const struct stat* old, const FileFiller& fill,
                 std::string* reason) {
  std::string folder = FolderOf(target);
  std::string name = target.substr(folder.size()).substr(0, kMaxTempStem);
  std::string temp = folder + "." + name + ".XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  int fd = mkostemp(pattern.data(), O_CLOEXEC);  // created exclusively, mode 0600
  if (fd < 0) return Fail(errno, reason);
  temp = pattern.data();
  bool ok = Fill(fd, fill, reason);
  if (ok && old && (old->st_uid != geteuid() || old->st_gid != getegid())) {
    // The owner too, where we may give it; otherwise the file becomes ours.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
    }
  }
  mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  if (ok && fchmod(fd, mode) != 0) ok = Fail(errno, reason);
  if (ok && fsync(fd) != 0) ok = Fail(errno, reason);
  if (close(fd) != 0 && ok) ok = Fail(errno, reason);
  if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = Fail(errno, reason);
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

// Never renames over anything but a regular file: a device or a pipe is
// written to as it is (we may run as root, and /dev/full must stay a device).
bool WriteOnThisSystem(const std::string& path, const FileFiller& fill, std::string* reason) {
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(errno, reason);
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR, reason);
  if (exists && !S_ISREG(st.st_mode)) return WriteDirectly(path, fill, reason);
  std::string target;
  if (!FollowLinks(path, &target, reason)) return false;
  return WriteBeside(target, exists ? &st : nullptr, fill, reason);
}

#endif

}  // namespace

ReadResult ReadWholeFile(const std::string& path, size_t limit, std::string* bytes,
                         std::string* reason) {
  if (IsFolder(path.c_str())) return Fail(EISDIR, reason), ReadResult::kFailed;
  int fd = OpenForReading(path.c_str());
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
  } else if (S_ISREG(st.st_mode)) {
    if (static_cast<unsigned long long>(st.st_size) > limit) {
      *reason = "it holds more than " + SizeText(limit);
      ok = false;
    }
    expected = static_cast<size_t>(std::min<unsigned long long>(st.st_size, limit));
  }
  if (ok) ok = ReadAll(fd, limit, expected, bytes, reason);
  CloseFile(fd);
  return ok ? ReadResult::kRead : ReadResult::kFailed;
}

bool ReadStandardInput(size_t limit, std::string* bytes, std::string* reason) {
  return ReadAll(0, limit, 0, bytes, reason);
}

bool WriteWholeFile(const std::string& path, const FileFiller& fill, std::string* reason) {
  return WriteOnThisSystem(path, fill, reason);
}

// The system's side of an OutputFile: every write checked, the disk asked
// to write back as it goes. Where there are threads, a thread of its own
// writes one buffer while the file fills the next; where one can't be had,
// the buffers are written as they come.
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
  void WriteThrough(const char* data, size_t size);
  // Asks the system to start writing what was handed to it since the last
  // time to the disk, so that the sync at the end waits only for the rest.
  void StartWriteback();

  int fd_;
  int error_ = 0;
  unsigned long long handed_ = 0;        // bytes handed to the system
  unsigned long long written_back_ = 0;  // of those, asked to go to the disk
  bool writeback_ = true;                // false where the file can't
#if !defined(_WIN32)
  void Run();
  bool Started();

  // The thread writes `pending_` while `busy_`; the rest of this object is
  // the thread's then, and the file's otherwise.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<char[]> pending_;
  size_t pending_size_ = 0;
  bool busy_ = false, stop_ = false, threadless_ = false;
  std::thread thread_;
#endif
};

#if !defined(_WIN32)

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
  try {
    thread_ = std::thread(&Sink::Run, this);
  } catch (const std::system_error&) {
    threadless_ = true;
  }
  return !threadless_;
}

void OutputFile::Sink::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    lock.unlock();
    WriteThrough(pending_.get(), pending_size_);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

int OutputFile::Sink::Take(std::unique_ptr<char[]>* buffer, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (error_) return error_;
  if (!pending_) pending_.reset(new (std::nothrow) char[kBufferSize]);
  if (!pending_ || !Started()) {
    WriteThrough(buffer->get(), size);
    return error_;
  }
  std::swap(pending_, *buffer);
  pending_size_ = size;
  busy_ = true;
  changed_.notify_all();
  return 0;
}

int OutputFile::Sink::Finish(const char* data, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  WriteThrough(data, size);
  return error_;
}

#else

OutputFile::Sink::~Sink() = default;

int OutputFile::Sink::Take(std::unique_ptr<char[]>* buffer, size_t size) {
  WriteThrough(buffer->get(), size);
  return error_;
}

int OutputFile::Sink::Finish(const char* data, size_t size) {
  WriteThrough(data, size);
  return error_;
}

#endif

void OutputFile::Sink::WriteThrough(const char* data, size_t size) {
  while (size > 0 && error_ == 0) {
    int n = WriteSome(fd_, data, size);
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
#if defined(__linux__)
  if (writeback_ &&
      sync_file_range(fd_, static_cast<off64_t>(written_back_),
                      static_cast<off64_t>(handed_ - written_back_), SYNC_FILE_RANGE_WRITE) != 0) {
    writeback_ = false;
  }
#endif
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

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + path + ": " + reason;
}
