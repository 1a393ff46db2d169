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

class PartsInOrder {
 public:
  PartsInOrder(size_t parts, const std::function<void(size_t, size_t)>& format,
               const std::function<bool(size_t)>& write)
      : parts_(parts), format_(format), write_(write) {}

  // One formatter a processor the process may run on, at most `most`: the
  // writer and the file's own thread mostly wait.
  bool Run(const std::function<void(size_t)>& slots, unsigned most) {
    unsigned helpers = std::min(std::max(1u, most), UsableProcessors());
    if (parts_ < 2) helpers = 0;
    slotParts_.assign(std::max(1u, 2 * helpers), SIZE_MAX);
    slotFreed_ = std::vector<std::condition_variable>(slotParts_.size());
    slots(slotParts_.size());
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
  bool FormatHere() {
    for (size_t k = 0; k < parts_; ++k) {
      format_(k, 0);
      if (!write_(0)) return false;
    }
    return true;
  }

  // Writes the parts as the formatters finish them, in order, and then
  // stops the formatters.
  bool WriteFormatted() {
    bool written = true;
    for (size_t k = 0; k < parts_ && written; ++k) {
      size_t slot = k % slotParts_.size();
      std::unique_lock<std::mutex> lock(mutex_);
      formatted_.wait(lock, [&] { return slotParts_[slot] == k || failure_; });
      if (failure_) break;
      lock.unlock();
      written = write_(slot);
      lock.lock();
      done_ = k + 1;
      // Only the formatter of the part that takes this slot next waits for it.
      slotFreed_[slot].notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Stop();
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
        size_t slot = k % slotParts_.size();
        slotFreed_[slot].wait(lock, [&] { return k < done_ + slotParts_.size() || stopped_; });
        if (stopped_) return;
        lock.unlock();
        format_(k, slot);
        lock.lock();
        slotParts_[slot] = k;
        formatted_.notify_one();  // the writer, the one thread that waits there
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      Stop();
    }
  }

  // Wakes every thread that waits, to stop; under the lock.
  void Stop() {
    stopped_ = true;
    formatted_.notify_all();
    for (std::condition_variable& freed : slotFreed_) freed.notify_all();
  }

  size_t parts_;
  const std::function<void(size_t, size_t)>& format_;
  const std::function<bool(size_t)>& write_;
  std::vector<size_t> slotParts_;  // the part each slot holds, once formatted
  std::mutex mutex_;
  // The writer waits for the part it writes next to be formatted; the
  // formatter of a part for its slot to be written.
  std::condition_variable formatted_;
  std::vector<std::condition_variable> slotFreed_;
  size_t taken_ = 0, done_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

bool SchedulePartsInOrder(size_t parts, const std::function<void(size_t)>& slots,
                          const std::function<void(size_t, size_t)>& format,
                          const std::function<bool(size_t)>& write, unsigned mostFormatters) {
  return PartsInOrder(parts, format, write).Run(slots, mostFormatters);
}

bool WritePartsInOrder(size_t parts, const std::function<void(size_t, std::string*)>& format,
                       const std::function<bool(const std::string&)>& write) {
  return WritePartsInOrder<std::string>(
      parts,
      [&format](size_t k, std::string* text) {
        text->clear();
        format(k, text);
      },
      write);
}
