// The import's line counter, followed through the lines the translation
// writes: +1 for each piece of a line the import reads (249 characters,
// its line feed among them), set by N words. It is the number the
// import's labels and messages give a block, so that a subprogram's block
// drawn where it is called can be given the number of its own line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line as the import counts it (a piece of a long one): the counter
// at its end, which is the number a label of its block shows, and the
// line of the user's file it is of.
struct CountedLine {
  int32_t lineNo;
  uint32_t fileLine;
};

class ModuleCounter {
 public:
  int32_t Value() const { return lineNo_; }
  // Where the lines read are noted from now on, those of a file line.
  void NoteInto(std::vector<CountedLine>* lines) { noted_ = lines; }
  // Reads one line as the import does, without its line feed: of the
  // user's line `fileLine`, or of none (0).
  void Read(const char* text, size_t size, uint32_t fileLine);
  // The line that sets the counter to `value`, and draws nothing.
  static std::string SetTo(int32_t value) { return "N" + std::to_string(value); }
  // Reads one piece of a line as the import does (at most 249 characters,
  // its line feed the last of them, if it has it); the counter after it.
  int32_t ReadPiece(const char* at, const char* end);

 private:
  std::vector<CountedLine>* noted_ = nullptr;
  int32_t lineNo_ = 0;
  int32_t lastInt_ = 0;  // an N without digits takes the last integer word's
};
