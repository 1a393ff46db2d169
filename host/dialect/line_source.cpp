/*
 * Cuts a file into lines through one refilled 64 KiB buffer. The pointer form of Next answers from
 * the buffer when the whole line lies in it, and otherwise falls back on the string form, which
 * joins pieces of several reads. Both move the same position, so calls of either kind can be
 * mixed.
 */
#include "host/dialect/line_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kChunk = 1 << 16;
constexpr char kCtrlZ = 0x1A;
}  // namespace

LineSource::LineSource(int fd) : fd_(fd), buffer_(kChunk) {
  if (lseek(fd_, 0, SEEK_SET) != 0) failed_ = ended_ = true;
}

bool LineSource::Fill() {
  for (;;) {
    ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = n < 0;
      ended_ = true;
      return false;
    }
    at_ = 0;
    size_ = static_cast<size_t>(n);
    const void* stop = std::memchr(buffer_.data(), kCtrlZ, size_);
    // Without a Ctrl-Z this is size_, past any line feed in the buffer, so the pointer form needs
    // one comparison.
    ctrlZ_ = stop ? static_cast<size_t>(static_cast<const char*>(stop) - buffer_.data()) : size_;
    return true;
  }
}

bool LineSource::Next(std::string* line) {
  line->clear();
  bool any = false;
  while (!ended_) {
    if (at_ == size_ && !Fill()) break;
    any = true;
    const char* start = buffer_.data() + at_;
    size_t left = size_ - at_;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', left));
    const char* stop = static_cast<const char*>(std::memchr(start, kCtrlZ, feed ? feed - start : left));
    if (stop) {
      line->append(start, stop - start);
      ended_ = true;
      break;
    }
    if (!feed) {
      // A CR at the buffer's end stays until the line is whole, so a CR and line feed split
      // between two reads still both come off.
      line->append(start, left);
      at_ = size_;
      continue;
    }
    line->append(start, feed - start);
    at_ += static_cast<size_t>(feed - start) + 1;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // An empty rest is no line: "a\n" gives one line, not two.
  return any && !line->empty();
}

bool LineSource::Next(const char** text, size_t* size) {
  if (!ended_ && at_ < size_) {
    const char* start = buffer_.data() + at_;
    const void* found = std::memchr(start, '\n', size_ - at_);
    if (found) {
      size_t feed = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
      if (ctrlZ_ > feed) {  // no Ctrl-Z ends the file before the line does
        size_t chars = feed - at_;
        if (chars > 0 && start[chars - 1] == '\r') --chars;
        *text = start;
        *size = chars;
        at_ = feed + 1;
        return true;
      }
    }
  }
  // at_ has not moved, so the string form starts at the same line.
  bool more = Next(&copy_);
  *text = copy_.data();
  *size = copy_.size();
  return more;
}
