#include "host/session/program_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/base/device.h"
#include "host/base/file.h"
#include "records/requests.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

// The most characters of a path the import takes, besides its NUL.
constexpr size_t kImportPathChars = kOpenFilePathBytes - 1;
// The import reads a line in pieces of at most so many characters.
constexpr uint64_t kImportPieceChars = 249;
// A pipe is copied up to so many bytes: more than a drawing of the 32-bit
// host can hold the entities of, and a bound for one that never ends.
constexpr uint64_t kMaxCopiedBytes = 4ull << 30;
constexpr size_t kReadChunk = 1 << 16;
constexpr char kCtrlZ = 0x1A;

std::string Reason(int error) { return std::strerror(error); }

// Counts the lines of the bytes handed to it, as the import reads them.
class LineCounter {
 public:
  // Takes the next `n` bytes; false once a Ctrl-Z has ended the file.
  bool Take(const char* at, size_t n) {
    if (ended_) return false;
    const char* end = at + n;
    if (const void* stop = std::memchr(at, kCtrlZ, n)) {
      end = static_cast<const char*>(stop);
      ended_ = true;
    }
    while (at < end) {
      const char* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
      if (!feed) {
        chars_ += static_cast<uint64_t>(end - at);
        crLast_ = end[-1] == '\r';
        break;
      }
      bool cr = feed > at ? feed[-1] == '\r' : crLast_;
      chars_ += static_cast<uint64_t>(feed - at) + 1 - (cr ? 1 : 0);  // CR LF reads as LF
      lines_ += Pieces(chars_);
      ++fileLines_;
      chars_ = 0;
      crLast_ = false;
      at = feed + 1;
    }
    return !ended_;
  }
  ProgramLines Lines() const {
    return {fileLines_ + (chars_ > 0 ? 1 : 0), lines_ + Pieces(chars_)};
  }

 private:
  static uint64_t Pieces(uint64_t chars) {
    return (chars + kImportPieceChars - 1) / kImportPieceChars;
  }
  uint64_t lines_ = 0;      // the import's lines ended so far, pieces counted
  uint64_t fileLines_ = 0;  // the file's lines ended so far
  uint64_t chars_ = 0;    // characters of the line not yet ended
  bool crLast_ = false;   // the last byte taken was a CR
  bool ended_ = false;
};

// Reads `fd` to its end into `counter` and, where `copy` is open, into
// that file too. False with errno set when a read or a write fails, or
// with *over set when more than kMaxCopiedBytes are to be copied.
bool ReadThrough(int fd, LineCounter* counter, int copy, uint64_t* bytes, bool* over) {
  std::vector<char> buffer(kReadChunk);
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    *bytes += static_cast<uint64_t>(n);
    bool reading = counter->Take(buffer.data(), static_cast<size_t>(n));
    if (copy < 0) {
      if (!reading) return true;  // nothing after a Ctrl-Z is read
      continue;
    }
    if (*bytes > kMaxCopiedBytes) {
      *over = true;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(copy, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

// Copies the pipe `from` into a file of no name, which the import opens
// through the process's own link to it. Where the system has no such files
// the import reads the pipe itself, once, and it is not counted.
bool CopyPipe(int from, const std::string& path, ProgramInput* program, std::string* why) {
  std::string copyPath;
  int copy = OpenUnnamedFile(&copyPath);
  if (copy < 0 && errno == ENOSYS) {
    program->fd = from;
    program->importPath = path;
    return true;
  }
  if (copy < 0) {
    *why = "cannot read " + path + ": a copy of it can't be made: " + Reason(errno);
    return false;
  }
  LineCounter counter;
  bool over = false;
  if (!ReadThrough(from, &counter, copy, &program->bytes, &over)) {
    *why = "cannot read " + path + ": " +
           (over ? "it holds more than " + std::to_string(kMaxCopiedBytes >> 30) + " GiB"
                 : Reason(errno));
    close(copy);
    return false;
  }
  close(from);
  program->fd = copy;
  program->copied = true;
  program->linesCounted = true;
  program->countedLines = counter.Lines();
  program->importPath = copyPath;
  return true;
}

// "-": the program on standard input, copied as a pipe is, whatever it is
// (a pipe, a file given with <, a terminal).
bool OpenStandardInput(ProgramInput* program, std::string* why) {
  const std::string name = "standard input";
  if (IsRefusedDevice(STDIN_FILENO)) {
    *why = "cannot read " + name + ": " + kDeviceReason;
    return false;
  }
  int fd = dup(STDIN_FILENO);
  if (fd < 0) {
    *why = "cannot read " + name + ": " + Reason(errno);
    return false;
  }
  if (!CopyPipe(fd, name, program, why)) {
    close(fd);
    return false;
  }
  if (program->copied) return true;
  // Where no file of no name can be made, the import would open the name.
  *why = "cannot read " + name + ": this runner imports named files only";
  CloseProgram(program);
  return false;
}

}  // namespace

bool OpenProgram(const std::string& path, ProgramInput* program, std::string* why) {
  if (path == "-") return OpenStandardInput(program, why);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *why = "cannot open " + path + ": " + Reason(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *why = "cannot open " + path + ": " + Reason(EISDIR);
    return false;
  }
  if (IsRefusedDevice(path)) {
    *why = "cannot read " + path + ": " + kDeviceReason;
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_BINARY);
  if (fd < 0) {
    *why = "cannot open " + path + ": " + Reason(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    program->fd = fd;
    program->importPath = path;
    program->bytes = static_cast<uint64_t>(info.st_size);
  } else if (!CopyPipe(fd, path, program, why)) {
    close(fd);
    return false;
  }
  if (program->importPath.size() > kImportPathChars) {
    *why = "cannot import " + path + ": the import takes paths of at most " +
           std::to_string(kImportPathChars) + " characters";
    return false;
  }
  return true;
}

ProgramLines CountProgramLines(const ProgramInput& program) {
  if (program.linesCounted) return program.countedLines;
  LineCounter counter;
  uint64_t bytes = 0;
  bool over = false;
  if (lseek(program.fd, 0, SEEK_SET) != 0) return ProgramLines();
  ReadThrough(program.fd, &counter, -1, &bytes, &over);
  return counter.Lines();
}

std::string WhyImportCannotOpen(const ProgramInput& program) {
  FILE* file = std::fopen(program.importPath.c_str(), "rb");
  if (!file) return Reason(errno);
  std::fclose(file);
  return std::string();
}

void CloseProgram(ProgramInput* program) {
  if (program->fd >= 0) close(program->fd);
  program->fd = -1;
}
