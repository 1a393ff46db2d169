// A file's parts formatted side by side and written in their order: the
// text dump, the SVG drawing and the DXF's entities, a chunk of the index a
// part. The bytes are those of one thread formatting every part after the
// one before.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The records of the index a part takes.
constexpr size_t kRecordsAPart = 1024;

// Formatters at most, each holding two parts' texts.
constexpr unsigned kMostFormatters = 16;

// The schedule beneath: parts 0 to parts - 1, each formatted by
// format(k, slot) into one of the slots that slots(n) was asked for (n at
// least 1), by a thread for each processor the process may run on (at
// most mostFormatters), and written by write(slot) in their order, at
// most a few parts ahead. A slot is formatted again only once it was
// written. False as soon as write returns false. An exception thrown by
// format comes out here, once every thread has stopped. With a single
// part, or where no thread can be had, every part is formatted here, in
// slot 0.
bool SchedulePartsInOrder(size_t parts, const std::function<void(size_t)>& slots,
                          const std::function<void(size_t, size_t)>& format,
                          const std::function<bool(size_t)>& write,
                          unsigned mostFormatters = kMostFormatters);

// Parts held in texts of type Text, each formatted by format(k, &text)
// into a text that holds what the part formatted before it in the same
// slot left there (Text's state may serve the next: a cache, a buffer), and
// handed to write(text).
template <typename Text>
bool WritePartsInOrder(size_t parts, const std::function<void(size_t, Text*)>& format,
                       const std::function<bool(const Text&)>& write,
                       unsigned mostFormatters = kMostFormatters) {
  // A cache line each: the formatters write their texts' sizes all the time.
  struct alignas(64) Slot {
    Text text;
  };
  std::unique_ptr<Slot[]> slots;
  return SchedulePartsInOrder(
      parts, [&](size_t n) { slots.reset(new Slot[n]); },
      [&](size_t k, size_t slot) { format(k, &slots[slot].text); },
      [&](size_t slot) { return write(slots[slot].text); }, mostFormatters);
}

// Parts as strings, each empty when format is called.
bool WritePartsInOrder(size_t parts, const std::function<void(size_t, std::string*)>& format,
                       const std::function<bool(const std::string&)>& write);
