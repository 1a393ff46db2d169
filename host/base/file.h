// Files the host reads whole and writes whole. A read says why it failed
// rather than giving an empty or an endless text. A write goes to a
// temporary file beside the target and replaces the target only when the
// new file is complete and on disk: a failed or interrupted write leaves the
// target as it was.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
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
// directly, and so is standard output, named kStandardOutputName. False
// with the reason in *reason, and the target untouched, when anything
// fails.
constexpr char kStandardOutputName[] = "-";
bool WriteWholeFile(const std::string& path, const FileFiller& fill, std::string* reason);
// "cannot write PATH: REASON", as a failed save says it.
std::string CannotWrite(const std::string& path, const std::string& reason);

// Where a save tells what it did besides the file (the stale temporary
// files it removed), one line each; nowhere until set.
void SetFileNotices(std::function<void(const std::string&)> notice);

// Readies the process, once at its start, for the signals a save can meet:
// an interrupt, a termination or a hang-up removes the temporary files and
// lock files it holds and then ends it as the signal would; a write past
// the file size limit fails with EFBIG, and one to a pipe without a reader
// with EPIPE, each the write's error. A signal that was ignored when the
// process started stays ignored.
void TakeSignalsForSaves();

// ---- Which file a name leads to -----------------------------------------------

// A file as the system knows it, whatever name leads to it: its device and
// inode on Linux, its volume's serial number and its index on the volume on
// Windows. A file not there yet is known by its folder's identity and its
// name in it.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  std::string name;  // empty for a file that is there

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index && name == other.name;
  }
};

// A file of no name in the temporary folder ($TMPDIR, else /tmp), open for
// reading and writing, which goes with the process however it ends; *path
// is a name by which this process can open it again. -1 with errno when
// it can't be made, ENOSYS where the system has no such files (the
// Windows runner).
int OpenUnnamedFile(std::string* path);

// The identity of the file that `path` leads to, through symbolic links.
// False when neither the file nor its folder can be reached (opening it
// then says why).
bool IdentifyFile(const std::string& path, FileIdentity* identity);

// ---- A file that runs read and write back ---------------------------------------

// Held by a run from reading a file to writing it back, so that another run
// that does the same waits and reads what the first one wrote. It is a lock
// file beside the file, ".NAME.lock", removed as the lock is released; as
// the lock is the lock file's and not the file's, it holds across the
// rename that replaces the file.
class FileLock {
 public:
  FileLock(intptr_t handle, std::string path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  intptr_t handle_;   // the lock file, open
  std::string path_;  // its name
  int removal_;       // its place among what a signal removes, or -1
};

// Takes the lock of `path`, into *lock. Where another run holds it, calls
// `waiting` once and waits up to `seconds` for it; false with the reason
// when it is still held then. No lock is taken (true, *lock null) for a
// device or a folder, which no save renames over, nor where no file can be
// made beside it: a write there fails by itself.
bool LockFileForUpdate(const std::string& path, int seconds, const std::function<void()>& waiting,
                       std::unique_ptr<FileLock>* lock, std::string* reason);
