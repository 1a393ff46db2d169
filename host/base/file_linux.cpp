// Whole files on Linux: a save goes to a temporary file beside the target,
// with the old file's permission bits and owner, synced and renamed over
// it; symbolic links are followed to the file they lead to, and a device
// or a pipe is written to as it is. A temporary file is locked (flock)
// while its process writes it: one found unlocked was left by a process
// that was killed, and the next save of its target removes it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/base/file.h"
#include "host/base/file_system.h"

using file_system::Fail;
using file_system::Fill;

namespace {

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// ---- What a signal removes ------------------------------------------------------

// The temporary files and lock files the process holds, which a signal
// that ends it removes first. A fixed table of fixed names: the handler
// may neither allocate nor take a lock. A name that doesn't fit, or a
// table that is full, is only left to the next save.
constexpr int kRemovalSlots = 8;
constexpr size_t kRemovalPathBytes = 4096;
enum RemovalState : int { kFree, kFilling, kHeld };

struct Removal {
  std::atomic<int> state{kFree};
  char path[kRemovalPathBytes];
};

Removal removals[kRemovalSlots];

// The slot that now holds `path`, or -1.
int RememberRemoval(const std::string& path) {
  if (path.size() >= kRemovalPathBytes) return -1;
  for (int slot = 0; slot < kRemovalSlots; ++slot) {
    int free = kFree;
    if (!removals[slot].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(removals[slot].path, path.c_str(), path.size() + 1);
    removals[slot].state.store(kHeld);
    return slot;
  }
  return -1;
}

void ForgetRemoval(int slot) {
  if (slot >= 0) removals[slot].state.store(kFree);
}

// Only async-signal-safe calls: unlink, sigaction, raise. The signal,
// blocked while this runs, ends the process as it returns.
void RemoveAndEnd(int signal) {
  for (Removal& removal : removals) {
    if (removal.state.load() == kHeld) unlink(removal.path);
  }
  struct sigaction end;
  std::memset(&end, 0, sizeof(end));
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  sigaction(signal, &end, nullptr);
  raise(signal);
}

void SetHandler(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool Ignored(int signal) {
  struct sigaction now;
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// ---- Temporary files ---------------------------------------------------------------

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file `fd` is still the one named `path`.
bool StillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && SameFile(held, named);
}

// Removes the temporary file `path` if no process holds it: a regular
// file of ours, whose lock can be taken, and that is still the file of
// that name once it is taken.
bool RemoveIfStale(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
               flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path) &&
               unlink(path.c_str()) == 0;
  close(fd);
  return stale;
}

// The temporary files of earlier saves of `target` that were left behind
// by processes killed while they wrote, removed; how many.
size_t RemoveStaleTemporaries(const std::string& folder, const std::string& target) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  size_t removed = 0;
  while (const struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (file_system::IsTemporaryOf(name, folder, target) && RemoveIfStale(folder + name)) {
      ++removed;
    }
  }
  closedir(dir);
  return removed;
}

// A new temporary file of `pattern`, created exclusively (mode 0600) and
// locked, its name into *temp; -1 with errno. Another save may remove it
// between its creation and the lock, taking it for a stale one: then it is
// made anew. Where the system has no such locks it stays unlocked, and no
// save removes it.
int MakeTemporary(const std::string& pattern, std::string* temp) {
  for (int tries = 0;; ++tries) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    *temp = name.data();
    if (flock(fd, LOCK_EX) != 0 || StillNamed(fd, *temp) || tries == 100) return fd;
    close(fd);
  }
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

bool WriteDirectly(const std::string& path, const FileFiller& fill, std::string* reason) {
  PipeSignalIgnored quiet;
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(errno, reason);
  bool ok = Fill(fd, fill, reason);
  if (close(fd) != 0 && ok) ok = Fail(errno, reason);
  return ok;
}

// The new file beside `target`, renamed over it once complete. `old` is
// the file it replaces, if there is one; `path` the name it was given as.
bool WriteBeside(const std::string& path, const std::string& target, const struct stat* old,
                 const FileFiller& fill, std::string* reason) {
  std::string folder = FolderOf(target);
  if (size_t stale = RemoveStaleTemporaries(folder, target)) {
    file_system::Notice(file_system::StaleRemovedText(stale, path));
  }
  std::string temp;
  int fd = MakeTemporary(file_system::TemporaryPattern(folder, target), &temp);
  if (fd < 0) return Fail(errno, reason);
  int removal = RememberRemoval(temp);
  bool ok = Fill(fd, fill, reason);
  if (ok && old && (old->st_uid != geteuid() || old->st_gid != getegid())) {
    // The owner too, where we may give it; otherwise the file becomes ours.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
    }
  }
  mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  if (ok && fchmod(fd, mode) != 0) ok = Fail(errno, reason);
  if (ok && fsync(fd) != 0) ok = Fail(errno, reason);
  // The lock stays with this copy until the file is renamed or removed.
  int keeper = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (close(fd) != 0 && ok) ok = Fail(errno, reason);
  if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = Fail(errno, reason);
  if (!ok) unlink(temp.c_str());
  ForgetRemoval(removal);
  if (keeper >= 0) close(keeper);
  if (ok) SyncFolder(folder);
  return ok;
}

}  // namespace

namespace file_system {

// A folder opens here, as a file does.
int OpenForReading(const char* path) { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY); }

int ReadSome(int fd, char* into, size_t size) {
  return static_cast<int>(read(fd, into, std::min<size_t>(size, 1 << 30)));
}

int WriteSome(int fd, const char* from, size_t size) {
  return static_cast<int>(write(fd, from, std::min<size_t>(size, 1 << 30)));
}

int CloseFile(int fd) { return close(fd); }

bool StartWriteback(int fd, unsigned long long from, unsigned long long bytes) {
  return sync_file_range(fd, static_cast<off64_t>(from), static_cast<off64_t>(bytes),
                         SYNC_FILE_RANGE_WRITE) == 0;
}

}  // namespace file_system

// Never renames over anything but a regular file: a device or a pipe is
// written to as it is (we may run as root, and /dev/full must stay a device).
bool WriteWholeFile(const std::string& path, const FileFiller& fill, std::string* reason) {
  if (path == kStandardOutputName) return Fill(STDOUT_FILENO, fill, reason);
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(errno, reason);
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR, reason);
  if (exists && !S_ISREG(st.st_mode)) return WriteDirectly(path, fill, reason);
  std::string target;
  if (!FollowLinks(path, &target, reason)) return false;
  return WriteBeside(path, target, exists ? &st : nullptr, fill, reason);
}

void TakeSignalsForSaves() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (!Ignored(signal)) SetHandler(signal, RemoveAndEnd);
  }
  SetHandler(SIGPIPE, SIG_IGN);
  SetHandler(SIGXFSZ, SIG_IGN);
}

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  std::string target, ignored;
  if (!FollowLinks(path, &target, &ignored)) return false;
  struct stat st;
  std::string folder = FolderOf(target);
  identity->name.clear();
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT || stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    identity->name = target.substr(folder.size());
  }
  identity->volume = st.st_dev;
  identity->index = st.st_ino;
  return true;
}

FileLock::FileLock(intptr_t handle, std::string path)
    : handle_(handle), path_(std::move(path)), removal_(RememberRemoval(path_)) {}

// Removed while still held: a run waiting on this lock file finds, once it
// has the lock, that the name leads elsewhere, and takes the lock anew.
FileLock::~FileLock() {
  unlink(path_.c_str());
  ForgetRemoval(removal_);
  close(static_cast<int>(handle_));
}

bool LockFileForUpdate(const std::string& path, int seconds, const std::function<void()>& waiting,
                       std::unique_ptr<FileLock>* lock, std::string* reason) {
  lock->reset();
  std::string target, ignored;
  if (!FollowLinks(path, &target, &ignored)) return true;
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  std::string name = file_system::LockFileName(FolderOf(target), target);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool told = false;
  for (;;) {
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) return true;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        close(fd);
        return true;
      }
      if (!told) waiting();
      told = true;
      if (std::chrono::steady_clock::now() >= deadline) {
        close(fd);
        *reason = "another run still holds it after " + std::to_string(seconds) + " s";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (StillNamed(fd, name)) {
      lock->reset(new FileLock(fd, name));
      return true;
    }
    close(fd);  // removed by the run that held it
  }
}

int OpenUnnamedFile(std::string* path) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/xphost-unnamed.XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) return -1;
  unlink(pattern.c_str());
  *path = "/proc/self/fd/" + std::to_string(fd);
  return fd;
}
