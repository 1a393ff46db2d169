// The lines of a program file held open, read from its start as the
// import reads them: each ends at a line feed, a CR right before it is no
// part of the line, a Ctrl-Z ends the file, the last line needs no line
// feed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LineSource {
 public:
  // Reads `fd` from its start; the descriptor stays the caller's.
  explicit LineSource(int fd);
  // The next line into *line (without its line feed and CR); false at the
  // end of the file, or when a read failed (Failed() says which).
  bool Next(std::string* line);
  // The same, the line left where it stands in the source's buffer when it
  // lies whole in it (else in a copy of the source's own): valid up to the
  // next call.
  bool Next(const char** text, size_t* size);
  bool Failed() const { return failed_; }

 private:
  bool Fill();
  int fd_;
  std::vector<char> buffer_;
  size_t at_ = 0, size_ = 0;
  size_t ctrlZ_ = 0;  // where a Ctrl-Z stands in the buffer; size_ when none
  std::string copy_;
  bool ended_ = false;
  bool failed_ = false;
};
