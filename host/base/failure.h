// What a failure thrown inside the host's work says as the reason of the
// error it becomes ("cannot write FILE: REASON").
#pragma once

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

// No memory as the system says it, a system error by its code's text,
// anything else by its own.
inline std::string ReasonOf(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return std::strerror(ENOMEM);
  if (auto system = dynamic_cast<const std::system_error*>(&failure)) {
    return system->code().message();
  }
  return failure.what();
}
