#include "host/base/device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <io.h>
#endif

const char kDeviceReason[] = "it is a device";

namespace {

// Opening a terminal must neither make it the controlling one nor wait.
#if defined(_WIN32)
constexpr int kLookFlags = O_RDONLY;
#else
constexpr int kLookFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;
#endif

}  // namespace

bool IsRefusedDevice(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  return !isatty(fd);
}

bool IsRefusedDevice(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  int fd = open(path.c_str(), kLookFlags);
  if (fd < 0) return true;  // a device that can't even be looked at
  bool refused = IsRefusedDevice(fd);
  close(fd);
  return refused;
}
