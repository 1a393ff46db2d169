// The import's line counter, followed through the lines the translation
// writes: +1 for each piece of a line the import reads (249 characters,
// its line feed among them), set by N words. It is the number the
// import's labels and messages give a block, so that a subprogram's block
// drawn where it is called can be given the number of its own line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ModuleCounter {
 public:
  int32_t Value() const { return lineNo_; }
  // Reads one line as the import does, without its line feed.
  void Read(const char* text, size_t size);
  // The line that sets the counter to `value`, and draws nothing.
  static std::string SetTo(int32_t value) { return "N" + std::to_string(value); }

 private:
  void ReadPiece(const char* at, const char* end);
  int32_t lineNo_ = 0;
  int32_t lastInt_ = 0;  // an N without digits takes the last integer word's
};
