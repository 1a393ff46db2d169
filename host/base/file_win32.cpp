// Whole files on Windows: a save goes to a temporary file beside the target,
// committed and moved over it; a character device (NUL, CON) is written to
// as it is. Every file is opened in binary mode. A temporary file is
// removed by the system whenever its process ends before the save is
// complete; those that a machine's crash left are removed by the next save
// of their file.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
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

// Marks the open file for deletion as its last handle closes, or takes
// the mark back.
bool MarkForDeletion(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof(disposition)) != 0;
}

// A name of the ANSI code page, which the narrow calls take, in UTF-16.
std::wstring WideOf(const std::string& text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length) - 1);
  return wide;
}

// The temporary files of earlier saves of `path` that the system could not
// remove (a crash of the machine, a process ended in the instant its file
// took the target's name), removed; how many. A save holds its temporary
// file open without sharing its deletion, so the file of a live one can't
// be deleted: only those no process holds go.
size_t RemoveStaleTemporaries(const std::string& folder, const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  size_t removed = 0;
  do {
    bool plain = !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (plain && file_system::IsTemporaryOf(found.cFileName, folder, path) &&
        DeleteFileA((folder + found.cFileName).c_str())) {
      ++removed;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return removed;
}

// A temporary file of the pattern's name, created new (its X's replaced),
// held without sharing and marked for deletion: whatever ends the process
// before the save is complete (Ctrl-C, Ctrl-Break, closing the console, or
// being ended from outside) closes it, and the system removes it then.
// INVALID_HANDLE_VALUE with the reason when none can be made; *marked
// says whether the file system took the mark.
HANDLE CreateTemporary(std::string* name, bool* marked, std::string* reason) {
  static const char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint64_t state = uint64_t(now.QuadPart) ^ (uint64_t(GetCurrentProcessId()) << 32) ^
                   0x9E3779B97F4A7C15u;
  size_t first = name->find_last_not_of('X') + 1;  // the pattern's random part
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = first; i < name->size(); ++i) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      (*name)[i] = kLetters[state % (sizeof kLetters - 1)];
    }
    HANDLE file = CreateFileA(name->c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      *reason = WindowsReason(GetLastError());
      return file;
    }
    *marked = MarkForDeletion(file, true);
    return file;
  }
  *reason = WindowsReason(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// The open temporary file takes the target's name, replacing it; it is no
// longer marked for deletion once it has, and is marked again (if it was)
// where it can't.
bool MoveOver(HANDLE file, bool marked, const std::string& path, std::string* reason) {
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(WideOf(path).c_str(), MAX_PATH * 4, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) {
    *reason = WindowsReason(length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::wstring target = L"\\??\\" + std::wstring(full, length);
  std::vector<char> bytes(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto rename = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), rename->FileName);
  if ((marked && !MarkForDeletion(file, false)) ||
      !SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(bytes.size()))) {
    *reason = WindowsReason(GetLastError());
    if (marked) MarkForDeletion(file, true);
    return false;
  }
  return true;
}

// The new file beside `path`, moved over it once complete.
bool WriteBeside(const std::string& path, const FileFiller& fill, std::string* reason) {
  if (size_t stale = RemoveStaleTemporaries(FolderOf(path), path)) {
    file_system::Notice(file_system::StaleRemovedText(stale, path));
  }
  std::string temp = file_system::TemporaryPattern(FolderOf(path), path);
  bool marked = false;
  HANDLE file = CreateTemporary(&temp, &marked, reason);
  if (file == INVALID_HANDLE_VALUE) return false;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    if (!marked) DeleteFileA(temp.c_str());
    return Fail(EMFILE, reason);
  }
  // The C runtime writes through to the system here (binary mode), and the
  // commit has the system write the file out before it takes the name: a
  // failed close after that loses nothing.
  bool ok = Fill(fd, fill, reason);
  if (ok && _commit(fd) != 0) ok = Fail(errno, reason);
  ok = ok && MoveOver(file, marked, path, reason);
  _close(fd);
  if (!ok && !marked) DeleteFileA(temp.c_str());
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
  if (path == kStandardOutputName) return Fill(1, fill, reason);
  struct _stat st;
  if (_stat(path.c_str(), &st) == 0) {
    if (st.st_mode & _S_IFDIR) return Fail(EISDIR, reason);
    if (st.st_mode & _S_IFCHR) return WriteDirectly(path, fill, reason);
  } else if (errno != ENOENT) {
    return Fail(errno, reason);
  }
  return WriteBeside(path, fill, reason);
}

namespace {

// Ctrl-C, Ctrl-Break and closing the console end the process with the
// status the system gives a process ended by Ctrl-C, whatever the C
// runtime or a default handler would do. This runs on a thread of its own
// while a save may be writing: it touches nothing of the save. Ending the
// process closes its files, and the system deletes those marked for it
// (the temporary file of a save not yet complete, the lock file).
BOOL WINAPI EndOnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// A write to a pipe without a reader fails as it is, and there is no file
// size limit: only the console's events are taken. A Ctrl-C ignored when
// the process started stays ignored (the system calls no handler for it).
void TakeSignalsForSaves() { SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE); }

// Names are the same file whatever their letters' case.
bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  std::string at = path;
  identity->name.clear();
  HANDLE file = CreateFileA(at.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return false;
    std::string folder = FolderOf(path);
    for (char c : path.substr(folder.size())) {
      identity->name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    at = folder.empty() ? "." : folder;
    file = CreateFileA(at.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

FileLock::FileLock(intptr_t handle, std::string path)
    : handle_(handle), path_(std::move(path)), removal_(-1) {}

// The lock file is deleted as the last run that has it open closes it.
FileLock::~FileLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool LockFileForUpdate(const std::string& path, int seconds, const std::function<void()>& waiting,
                       std::unique_ptr<FileLock>* lock, std::string* reason) {
  lock->reset();
  struct _stat st;
  if (_stat(path.c_str(), &st) == 0 && !(st.st_mode & _S_IFREG)) return true;
  std::string name = file_system::LockFileName(FolderOf(path), path);
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool told = false;
  for (;;) {
    OVERLAPPED at = {};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      CloseHandle(file);
      return true;
    }
    if (!told) waiting();
    told = true;
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(file);
      *reason = "another run still holds it after " + std::to_string(seconds) + " s";
      return false;
    }
    Sleep(20);
  }
  lock->reset(new FileLock(reinterpret_cast<intptr_t>(file), name));
  return true;
}

int OpenUnnamedFile(std::string*) {
  errno = ENOSYS;
  return -1;
}
