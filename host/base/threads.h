// Threads the host starts to share a save's work. Where the system gives
// none (no memory for its stack, too many threads), the caller does the
// work itself: the result is the same, only slower.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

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

// The processors this process may run on: those of its affinity where the
// system says (a run pinned to two of the machine's fifteen has two), else
// those the machine runs at once; at least one.
inline unsigned UsableProcessors() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}
