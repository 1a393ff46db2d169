// Inputs that are devices. A character device other than a terminal
// (/dev/zero, /dev/urandom, /dev/null) gives bytes without end, or none, and
// never a file's text: every reader of the host refuses it before it reads,
// with the same reason. A terminal is read up to its end of file, a pipe or
// a FIFO up to its writer's end.
#pragma once

#include <string>

// What every refusal of a device gives as its reason.
extern const char kDeviceReason[];

// True when the open file `fd` is a device that is no input.
bool IsRefusedDevice(int fd);
// The same for the file at `path`, opened only when it is a character
// device (to tell a terminal). False when it can't be looked at: the open
// that follows says why.
bool IsRefusedDevice(const std::string& path);
