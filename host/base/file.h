// Files the host reads whole and writes whole. A read says why it failed
// rather than giving an empty or an endless text. A write goes to a
// temporary file beside the target and replaces the target only when the
// new file is complete and on disk: a failed or interrupted write leaves the
// target as it was.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

enum class ReadResult { kRead, kMissing, kFailed };

// The whole file at `path` into *bytes, if it holds at most `limit` bytes.
// kMissing only when no file of that name exists; anything else that keeps
// the file from being read (a folder, a path through a file, more than
// `limit` bytes, a device that is no terminal) is kFailed, with the reason
// in *reason ("Is a directory", "it is a device").
ReadResult ReadWholeFile(const std::string& path, size_t limit, std::string* bytes,
                         std::string* reason);
// The same for standard input, up to its end (a device refused alike).
bool ReadStandardInput(size_t limit, std::string* bytes, std::string* reason);

// A file being written: buffered, every write checked. After the first
// failure nothing more is written, and the failure's errno stays. A full
// buffer is handed to the system by a thread of the file's own while the
// next one is filled (by the caller, where no thread can be had); a failure
// there is known here from the next hand-over on, and by Flush at the
// latest.
class OutputFile {
 public:
  explicit OutputFile(int fd);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once a failure is known. What fits the buffer is only copied
  // there.
  bool Write(const char* data, size_t size) {
    if (size <= kBufferSize - used_ && error_ == 0) {
      std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
      return true;
    }
    return WriteOnward(data, size);
  }
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Room for `size` (at most kRoom) bytes in the buffer, to be filled and
  // then taken by Used(size); null once a failure is known.
  char* Room(size_t size) {
    if (size > kBufferSize - used_ && (size > kRoom || !HandOn())) return nullptr;
    return error_ == 0 ? buffer_.get() + used_ : nullptr;
  }
  void Used(size_t size) {
    assert(size <= kBufferSize - used_ && "no more used than Room gave");
    used_ += size;
  }
  static constexpr size_t kRoom = 4096;
  // Hands everything written to the system, and waits until it has it.
  bool Flush();
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  static constexpr size_t kBufferSize = 1 << 18;
  class Sink;

  bool WriteOnward(const char* data, size_t size);
  // The buffer handed on, and another to fill in its place.
  bool HandOn();

  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::unique_ptr<Sink> sink_;
};

// What fills a file: false, with *reason set, when it fails by itself (a
// failure of the file is the file's own, kept by OutputFile).
using FileFiller = std::function<bool(OutputFile* file, std::string* reason)>;

// Writes the file at `path` through `fill`. A regular file (or none yet) is
// written to a temporary file in the same folder, which is flushed, synced
// and renamed over it. On Linux it keeps the old file's permission bits
// (and its owner, where that may be given), a new file gets 0666 less the
// umask, and a symbolic link stays: the file it leads to is replaced.
// Anything else that is no folder (a device, a pipe) is written to
// directly. False with the reason in *reason, and the target untouched,
// when anything fails.
bool WriteWholeFile(const std::string& path, const FileFiller& fill, std::string* reason);
// "cannot write PATH: REASON", as a failed save says it.
std::string CannotWrite(const std::string& path, const std::string& reason);
