// Whole files on Linux: a save goes to a temporary file beside the target,
// with the old file's permission bits and owner, synced and renamed over
// it; symbolic links are followed to the file they lead to, and a device
// or a pipe is written to as it is.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// the file it replaces, if there is one.
bool WriteBeside(const std::string& target, const struct stat* old, const FileFiller& fill,
                 std::string* reason) {
  std::string folder = FolderOf(target);
  std::string temp = file_system::TemporaryPattern(folder, target);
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
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(errno, reason);
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR, reason);
  if (exists && !S_ISREG(st.st_mode)) return WriteDirectly(path, fill, reason);
  std::string target;
  if (!FollowLinks(path, &target, reason)) return false;
  return WriteBeside(target, exists ? &st : nullptr, fill, reason);
}
