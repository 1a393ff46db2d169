// Files the host reads whole and writes whole. A read says why it failed
// rather than giving an empty or an endless text. A write goes to a
// temporary file beside the target and replaces the target only when the
// new file is complete and on disk: a failed or interrupted write leaves the
// target as it was.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

enum class ReadResult { kRead, kMissing, kFailed };

// The whole file at `path` into *bytes, if it holds at most `limit` bytes.
// kMissing only when no file of that name exists; anything else that keeps
// the file from being read (a folder, a path through a file, more than
// `limit` bytes, as from an endless device) is kFailed, with the reason in
// *reason ("Is a directory").
ReadResult ReadWholeFile(const std::string& path, size_t limit, std::string* bytes,
                         std::string* reason);
// The same for standard input, up to its end.
bool ReadStandardInput(size_t limit, std::string* bytes, std::string* reason);

// A file being written: buffered, every write checked. After the first
// failure nothing more is written, and the failure's errno stays.
class OutputFile {
 public:
  explicit OutputFile(int fd);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once anything written so far failed. What fits the buffer is
  // only copied there.
  bool Write(const char* data, size_t size) {
    if (size <= kBufferSize - used_ && error_ == 0) {
      std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
      return true;
    }
    return WriteOnward(data, size);
  }
  // Room for `size` (at most kRoom) bytes in the buffer, to be filled and
  // then taken by Used(size); null once anything failed.
  char* Room(size_t size) {
    if (size > kBufferSize - used_ && (size > kRoom || !Flush())) return nullptr;
    return error_ == 0 ? buffer_.get() + used_ : nullptr;
  }
  void Used(size_t size) { used_ += size; }
  static constexpr size_t kRoom = 4096;
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Hands the buffer to the system.
  bool Flush();
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  bool WriteOnward(const char* data, size_t size);
  bool WriteThrough(const char* data, size_t size);
  // Asks the system to start writing what was handed to it since the last
  // time to the disk, so that the sync at the end waits only for the rest.
  void StartWriteback();

  int fd_;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  unsigned long long handed_ = 0;        // bytes handed to the system
  unsigned long long written_back_ = 0;  // of those, asked to go to the disk
  bool writeback_ = true;                // false where the file can't
};

// What fills a file: false, with *reason set, when it fails by itself (a
// failure of the file is the file's own, kept by OutputFile).
using FileFiller = std::function<bool(OutputFile* file, std::string* reason)>;

// Writes the file at `path` through `fill`. A regular file (or none yet) is
// written to a temporary file in the same folder, which is flushed, synced
// and renamed over it; it keeps the old file's permission bits, and a new
// file gets 0666 less the umask. A symbolic link stays: the file it leads to
// is replaced. Anything else that is no folder (a device, a pipe) is written
// to directly. False with the reason in *reason, and the target untouched,
// when anything fails.
bool WriteWholeFile(const std::string& path, const FileFiller& fill, std::string* reason);
// "cannot write PATH: REASON", as a failed save says it.
std::string CannotWrite(const std::string& path, const std::string& reason);
