// Whole files on Windows: a save goes to a temporary file beside the target,
// committed and moved over it; a character device (NUL, CON) is written to
// as it is. Every file is opened in binary mode.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/base/file.h"
#include "host/base/file_system.h"

using file_system::Fail;
using file_system::Fill;

namespace {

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

bool WriteDirectly(const std::string& path, const FileFiller& fill, std::string* reason) {
  int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY);
  if (fd < 0) return Fail(errno, reason);
  bool ok = Fill(fd, fill, reason);
  if (_close(fd) != 0 && ok) ok = Fail(errno, reason);
  return ok;
}

// The new file beside `path`, moved over it once complete.
bool WriteBeside(const std::string& path, const FileFiller& fill, std::string* reason) {
  std::string temp = file_system::TemporaryPattern(FolderOf(path), path);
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

}  // namespace

namespace file_system {

// A folder can't be opened here, and would say only "Permission denied".
int OpenForReading(const char* path) {
  if (IsFolder(path)) {
    errno = EISDIR;
    return -1;
  }
  return _open(path, _O_RDONLY | _O_BINARY);
}

int ReadSome(int fd, char* into, size_t size) {
  return _read(fd, into, static_cast<unsigned>(std::min<size_t>(size, 1 << 30)));
}

int WriteSome(int fd, const char* from, size_t size) {
  return _write(fd, from, static_cast<unsigned>(std::min<size_t>(size, 1 << 30)));
}

int CloseFile(int fd) { return _close(fd); }

// No such hint: the commit before the move writes the whole file.
bool StartWriteback(int, unsigned long long, unsigned long long) { return false; }

}  // namespace file_system

bool WriteWholeFile(const std::string& path, const FileFiller& fill, std::string* reason) {
  struct _stat st;
  if (_stat(path.c_str(), &st) == 0) {
    if (st.st_mode & _S_IFDIR) return Fail(EISDIR, reason);
    if (st.st_mode & _S_IFCHR) return WriteDirectly(path, fill, reason);
  } else if (errno != ENOENT) {
    return Fail(errno, reason);
  }
  return WriteBeside(path, fill, reason);
}
