// The host's whole-file reads and writes: a read says why it failed; a
// write replaces the target only when complete, keeps its permission bits
// and its links, and writes to a device or pipe as it is.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/base/file.h"

namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh folder of its own, made in SetUp and emptied again in TearDown. Tests
// name files by bare name through Path and compare Listing with the exact names expected, so a
// leftover of the code under test fails the comparison.
class HostFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated buffer
    // rather than the string itself.
    std::string pattern = ::testing::TempDir() + "host_file_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = std::string(name.data()) + "/";
  }
  void TearDown() override {
    // unlink removes a link and not what it leads to, so the links to /dev/full do no harm here.
    // rmdir takes only an empty folder, so the names must go first; a test that made a subfolder
    // would leave both behind.
    for (const std::string& name : Listing()) unlink(Path(name).c_str());
    rmdir(dir_.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  // The names in the folder, sorted: a stray temporary file shows here.
  Names Listing() const {
    Names names;
    DIR* dir = opendir(dir_.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order. Expected lists must be written in byte order, with
    // ".user.reg.lock" before "user.reg".
    std::sort(names.begin(), names.end());
    return names;
  }

  void Put(const std::string& name, const std::string& text) const {
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the next call looks at it.
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  std::string Get(const std::string& name) const {
    std::ifstream file(Path(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  mode_t Mode(const std::string& name) const {
    struct stat st;
    // lstat describes the link itself, where stat would follow it and hide that a link had been
    // replaced. A missing name gives 0, which passes none of the S_IS checks.
    return lstat(Path(name).c_str(), &st) == 0 ? st.st_mode : 0;
  }

  std::string dir_;
};

FileFiller Text(const std::string& text) {
  // The filler holds its own copy of the text, since the argument is often a temporary. It sets no
  // reason when Write fails, so the reason the tests then see comes from WriteWholeFile.
  return [text](OutputFile* file, std::string*) { return file->Write(text); };
}

TEST_F(HostFile, ReplacesAFileKeepingItsPermissionBits) {
  Put("drawing.txt", "the old drawing\n");
  chmod(Path("drawing.txt").c_str(), 0640);
  std::string reason;
  ASSERT_TRUE(WriteWholeFile(Path("drawing.txt"), Text("the new one\n"), &reason)) << reason;
  EXPECT_EQ(Get("drawing.txt"), "the new one\n");
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  EXPECT_EQ(Mode("drawing.txt") & 07777, 0640u);
  EXPECT_EQ(Listing(), Names{"drawing.txt"});
}

TEST_F(HostFile, ANewFileTakesTheUmask) {
  // A new file's 0666 less 027 gives 0640. The umask belongs to the whole process, so it is put
  // back before the ASSERT, which may leave the test early.
  mode_t old = umask(027);
  std::string reason;
  bool written = WriteWholeFile(Path("new.txt"), Text("x"), &reason);
  umask(old);
  ASSERT_TRUE(written) << reason;
  EXPECT_EQ(Mode("new.txt") & 07777, 0640u);
}

TEST_F(HostFile, ALinkStaysAndTheFileItLeadsToIsWritten) {
  Put("real.dxf", "old");
  // A relative target is resolved from the link's own folder, not the working directory, so
  // writing through the dangling link must make made.dxf here.
  ASSERT_EQ(symlink("real.dxf", Path("link.dxf").c_str()), 0);
  ASSERT_EQ(symlink("made.dxf", Path("dangling.dxf").c_str()), 0);
  std::string reason;
  ASSERT_TRUE(WriteWholeFile(Path("link.dxf"), Text("new"), &reason)) << reason;
  ASSERT_TRUE(WriteWholeFile(Path("dangling.dxf"), Text("made"), &reason)) << reason;
  EXPECT_TRUE(S_ISLNK(Mode("link.dxf")));
  EXPECT_TRUE(S_ISLNK(Mode("dangling.dxf")));
  EXPECT_EQ(Get("real.dxf"), "new");
  EXPECT_EQ(Get("made.dxf"), "made");
  EXPECT_EQ(Listing(), (Names{"dangling.dxf", "link.dxf", "made.dxf", "real.dxf"}));
}

// A filler's own failure and a failure of the file (beyond the file size
// limit, EFBIG) both leave the old file and no temporary one.
TEST_F(HostFile, AFailedWriteLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    FileFiller fill;
    const char* reason;
  } cases[] = {
      {"filler fails",
       [](OutputFile* file, std::string* reason) {
         // Some bytes go out before the failure, so there is partial output to discard.
         file->Write("half a picture");
         *reason = "the picture failed";
         return false;
       },
       "the picture failed"},
      {"file too large", Text(std::string(1 << 20, 'x')), "File too large"},
      {"filler short of memory",
       [](OutputFile* file, std::string*) -> bool {
         file->Write(std::string(1 << 15, 'x'));
         // An exception from a filler must not escape WriteWholeFile: it comes back as false, with
         // the system's text for the matching error.
         throw std::bad_alloc();
       },
       "Cannot allocate memory"},
      {"filler short of threads",
       [](OutputFile*, std::string*) -> bool {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       },
       "Resource temporarily unavailable"},
  };
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails rather than ends the test
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("keep.png", "an older picture");
    struct rlimit small = limit;
    // Only the soft limit drops, as an unprivileged process could not raise the hard one again.
    // The 1 MiB case passes 64 KiB and fails with EFBIG; the 32 KiB filler stays under it and
    // fails for its own reason.
    small.rlim_cur = 64 << 10;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string reason;
    bool written = WriteWholeFile(Path("keep.png"), c.fill, &reason);
    // The limit covers every file the process writes, so it is lifted before the checks and the
    // next Put.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(Get("keep.png"), "an older picture");
    EXPECT_EQ(Listing(), Names{"keep.png"});
  }
  signal(SIGXFSZ, SIG_DFL);
}

TEST_F(HostFile, ADeviceOrPipeIsWrittenToAsItIs) {
  ASSERT_EQ(symlink("/dev/full", Path("full.dxf").c_str()), 0);
  std::string reason;
  EXPECT_FALSE(WriteWholeFile(Path("full.dxf"), Text("groups"), &reason));
  EXPECT_EQ(reason, "No space left on device");
  EXPECT_TRUE(S_ISLNK(Mode("full.dxf")));
  struct stat device;
  ASSERT_EQ(stat("/dev/full", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode));

  ASSERT_EQ(mkfifo(Path("pipe.txt").c_str(), 0600), 0);
  std::string got;
  // Opening a pipe for writing waits until a reader opens it, so the reader needs its own thread.
  // Its read returns 0 once the writer closes, and the join makes got safe to look at.
  std::thread reader([this, &got] {
    int fd = open(Path("pipe.txt").c_str(), O_RDONLY);
    char buffer[256];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, n);
    if (fd >= 0) close(fd);
  });
  bool written = WriteWholeFile(Path("pipe.txt"), Text("through the pipe\n"), &reason);
  reader.join();
  EXPECT_TRUE(written) << reason;
  EXPECT_EQ(got, "through the pipe\n");
  EXPECT_TRUE(S_ISFIFO(Mode("pipe.txt")));
  EXPECT_EQ(Listing(), (Names{"full.dxf", "pipe.txt"}));
}

// A file of many buffers, written in pieces of every size and through the
// buffer's room, comes out whole; and a failure while the buffers are being
// written (the writes to /dev/full fail) is the save's reason.
TEST_F(HostFile, ALargeFileComesOutWholeAndItsFailureIsSaid) {
  std::string want;
  FileFiller fill = [&want](OutputFile* file, std::string*) {
    uint32_t state = 1;
    while (want.size() < (5u << 20)) {
      // The fixed seed gives the same pieces on every run. The first state is 1015568748: its top
      // 12 bits give 968 bytes, the remainder 12 gives 'm', and being even it goes through Write.
      // Odd and even states alternate, so the two ways of writing do too.
      state = state * 1664525u + 1013904223u;
      std::string piece(state >> 20, static_cast<char>('a' + state % 26));  // up to 4 KiB
      if (state & 1) {
        char* room = file->Room(piece.size());
        if (!room) return false;
        std::memcpy(room, piece.data(), piece.size());
        file->Used(piece.size());
      } else if (!file->Write(piece)) {
        return false;
      }
      want += piece;
    }
    return true;
  };
  std::string reason;
  ASSERT_TRUE(WriteWholeFile(Path("large.txt"), fill, &reason)) << reason;
  // EXPECT_EQ would print both 5 MiB strings on a mismatch.
  EXPECT_TRUE(Get("large.txt") == want);

  ASSERT_EQ(symlink("/dev/full", Path("full.txt").c_str()), 0);
  EXPECT_FALSE(WriteWholeFile(Path("full.txt"), Text(std::string(3 << 20, 'x')), &reason));
  EXPECT_EQ(reason, "No space left on device");
}

TEST_F(HostFile, AFolderIsNeitherReadNorWritten) {
  std::string bytes, reason;
  EXPECT_EQ(ReadWholeFile(dir_, 1 << 20, &bytes, &reason), ReadResult::kFailed);
  EXPECT_EQ(reason, "Is a directory");
  // Cleared so that the next check cannot pass on the text left by the read.
  reason.clear();
  EXPECT_FALSE(WriteWholeFile(dir_, Text("x"), &reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_TRUE(Listing().empty());
}

TEST_F(HostFile, AReadSaysWhyItFailed) {
  const size_t kLimit = 1 << 20;
  Put("limit.reg", std::string(kLimit, 'x'));
  Put("over.reg", std::string(kLimit + 1, 'x'));
  // The limit is inclusive: 1048576 bytes are read, one more is refused. A path through a regular
  // file counts as a failure, not as a missing file, and only a missing file fails without a
  // reason.
  struct Case {
    std::string path;
    ReadResult result;
    const char* reason;
    size_t size;
  } cases[] = {
      {Path("limit.reg"), ReadResult::kRead, "", kLimit},
      {Path("missing.reg"), ReadResult::kMissing, "", 0},
      {Path("limit.reg/user.reg"), ReadResult::kFailed, "Not a directory", 0},
      {Path("over.reg"), ReadResult::kFailed, "it holds more than 1 MiB", 0},
      {"/dev/zero", ReadResult::kFailed, "it is a device", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes, reason;
    EXPECT_EQ(ReadWholeFile(c.path, kLimit, &bytes, &reason), c.result);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(bytes.size(), c.size);
  }
}

// Names of one file are one identity however they reach it; a file not
// there yet is its folder's and its name's.
TEST_F(HostFile, AFileIsKnownByIdentityNotByName) {
  Put("program.nc", "G0 X1\n");
  // The same bytes as program.nc, so equal contents alone must not make two files one.
  Put("other.nc", "G0 X1\n");
  ASSERT_EQ(symlink("program.nc", Path("soft.nc").c_str()), 0);
  ASSERT_EQ(link(Path("program.nc").c_str(), Path("hard.nc").c_str()), 0);
  ASSERT_EQ(symlink("later.nc", Path("to_later.nc").c_str()), 0);
  auto identity = [this](const std::string& name) {
    FileIdentity id;
    EXPECT_TRUE(IdentifyFile(Path(name), &id)) << name;
    return id;
  };
  EXPECT_EQ(identity("soft.nc"), identity("program.nc"));
  EXPECT_EQ(identity("hard.nc"), identity("program.nc"));
  EXPECT_EQ(identity("to_later.nc"), identity("later.nc"));
  EXPECT_EQ(identity("later.nc"), identity("./later.nc"));
  EXPECT_FALSE(identity("other.nc") == identity("program.nc"));
  EXPECT_FALSE(identity("later.nc") == identity("sooner.nc"));
  FileIdentity none;
  // The parent is a regular file, so there is no folder to identify the new name by.
  EXPECT_FALSE(IdentifyFile(Path("other.nc/x.nc"), &none));
}

// A second holder waits, here not at all, and is told; the lock file goes
// with the last holder. A device needs no lock.
TEST_F(HostFile, ALockIsHeldByOneAtATime) {
  Put("user.reg", "registry\n");
  std::unique_ptr<FileLock> first, second;
  std::string reason;
  // Counts the calls of the callback: none when the lock is free, one for each attempt that finds
  // it held, even with 0 seconds to wait.
  int waited = 0;
  auto waiting = [&waited] { ++waited; };
  ASSERT_TRUE(LockFileForUpdate(Path("user.reg"), 0, waiting, &first, &reason));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Listing(), (Names{".user.reg.lock", "user.reg"}));
  EXPECT_FALSE(LockFileForUpdate(Path("user.reg"), 0, waiting, &second, &reason));
  EXPECT_EQ(reason, "another run still holds it after 0 s");
  EXPECT_EQ(waited, 1);
  // Lets go after 100 ms, well within the 10 s the next attempt may wait. Until the join, only
  // this thread touches first.
  std::thread release([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.reset();
  });
  EXPECT_TRUE(LockFileForUpdate(Path("user.reg"), 10, waiting, &second, &reason));
  release.join();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(waited, 2);
  second.reset();
  EXPECT_EQ(Listing(), (Names{"user.reg"}));
  // Success with a null lock: callers must go by the returned bool, not by the pointer.
  EXPECT_TRUE(LockFileForUpdate("/dev/null", 0, waiting, &second, &reason));
  EXPECT_EQ(second, nullptr);
}

}  // namespace
