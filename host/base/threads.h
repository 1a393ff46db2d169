// Threads the host starts to share a save's work. Where the system gives
// none (no memory for its stack, too many threads), the caller does the
// work itself: the result is the same, only slower.
#pragma once

#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

// Set in the environment, no thread is ever given: the tests see every
// save written by its calling thread alone.
constexpr char kRefuseThreadsVariable[] = "XP_FAIL_THREADS";

inline bool ThreadsRefused() {
  static const bool refused = std::getenv(kRefuseThreadsVariable) != nullptr;
  return refused;
}

// A thread running f(args...), or none (not joinable) where none can be had.
template <typename F, typename... Args>
std::thread TryThread(F&& f, Args&&... args) {
  if (ThreadsRefused()) return std::thread();
  try {
    return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
  } catch (const std::system_error&) {
    return std::thread();
  }
}
