// The parts formatted side by side, written in order.
#include "host/files/parts_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/base/threads.h"

namespace {

constexpr unsigned kMostFormatters = 4;

class PartsInOrder {
 public:
  PartsInOrder(size_t parts, const std::function<void(size_t, std::string*)>& format,
               const std::function<bool(const std::string&)>& write)
      : parts_(parts), format_(format), write_(write) {}

  bool Run() {
    unsigned helpers = std::min(kMostFormatters, std::max(1u, std::thread::hardware_concurrency()));
    if (parts_ < 2) helpers = 0;
    slots_.resize(std::max(1u, 2 * helpers));
    std::vector<std::thread> formatters;
    formatters.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
      std::thread formatter = TryThread(&PartsInOrder::Format, this);
      if (!formatter.joinable()) break;  // as many as could be had; none: formatted here
      formatters.push_back(std::move(formatter));
    }
    if (formatters.empty()) return FormatHere();
    bool written = WriteFormatted();
    for (std::thread& formatter : formatters) formatter.join();
    if (failure_) std::rethrow_exception(failure_);
    return written;
  }

 private:
  // A cache line each: the formatters write their texts' sizes all the time.
  struct alignas(64) Slot {
    std::string text;
    size_t part = SIZE_MAX;  // the part the text holds, once formatted
  };

  bool FormatHere() {
    std::string& text = slots_[0].text;
    for (size_t k = 0; k < parts_; ++k) {
      text.clear();
      format_(k, &text);
      if (!write_(text)) return false;
    }
    return true;
  }

  // Writes the parts as the formatters finish them, in order, and then
  // stops the formatters.
  bool WriteFormatted() {
    bool written = true;
    for (size_t k = 0; k < parts_ && written; ++k) {
      Slot& slot = slots_[k % slots_.size()];
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return slot.part == k || failure_; });
      if (failure_) break;
      lock.unlock();
      written = write_(slot.text);
      lock.lock();
      done_ = k + 1;
      changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
    return written;
  }

  // A formatter: takes the next part once its slot has been written.
  void Format() {
    try {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        size_t k = taken_;
        if (k >= parts_ || stopped_) return;
        ++taken_;
        changed_.wait(lock, [&] { return k < done_ + slots_.size() || stopped_; });
        if (stopped_) return;
        Slot& slot = slots_[k % slots_.size()];
        lock.unlock();
        slot.text.clear();
        format_(k, &slot.text);
        lock.lock();
        slot.part = k;
        changed_.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      stopped_ = true;
      changed_.notify_all();
    }
  }

  size_t parts_;
  const std::function<void(size_t, std::string*)>& format_;
  const std::function<bool(const std::string&)>& write_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t taken_ = 0, done_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

bool WritePartsInOrder(size_t parts, const std::function<void(size_t, std::string*)>& format,
                       const std::function<bool(const std::string&)>& write) {
  return PartsInOrder(parts, format, write).Run();
}
