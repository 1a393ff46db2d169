// One block of the NGC reading at a time: the user's line read as today's
// controllers read it, run on the machine's state, and written as the
// module's line that draws its move (see translate.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dialect/dialect.h"
#include "host/dialect/machine.h"
#include "host/dialect/moves.h"
#include "host/dialect/ngc_line.h"
#include "host/dialect/scan.h"
#include "host/dialect/translate.h"

class BlockTranslator {
 public:
  BlockTranslator(const ProgramScan& scan, const ReadingSettings& settings, Translation* out);

  // Reads the user's line `size` characters at `text` (without its line
  // feed); Line() and Translate() are of it until the next.
  void Read(const char* text, size_t size);
  const NgcLine& Line() const { return ngc_; }
  const std::string& Text() const { return text_; }
  // The module's line for the line read, numbered `number` in the file
  // (the user's line itself where the module reads it alike); `inert`: it
  // runs nothing, and only its N words and comments stay. Valid up to the
  // next Read().
  const std::string& Translate(uint64_t number, bool inert);
  // After M2 or M30: nothing more runs.
  bool Ended() const { return ended_; }

 private:
  // The module's own state as the translation leaves it: where it draws
  // from, the target its X and Y words build, its motion.
  struct ModuleView {
    Point current{0, 0};
    Point target{0, 0};
    int motion = 0;
  };
  // A piece of the output line, its characters in the translator's
  // scratch, and whether a blank goes before it.
  struct Piece {
    size_t begin, end;
    bool spaced = false;
    bool comment = false;
  };

  void Evaluate(uint64_t number);
  void NoteOffsets(const BlockWords& words, uint64_t number);
  void Coordinates(const BlockMove& move, const BlockWords& words);
  void AddPiece(const std::string& text, bool spaced, std::vector<Piece>* to);
  bool Word(const NgcToken& token, int motion, bool drawn, bool* motionWritten);
  void Assemble(const BlockMove& move, bool inert);
  void Fit(size_t userChars, uint64_t number, std::string* line);
  bool Verbatim(const BlockMove& move, Point start);

  Translation* out_;
  bool relativeIJ_;
  Machine machine_;
  ModuleView module_;
  std::string text_, line_;
  NgcLine ngc_;
  BlockWords words_;
  bool ended_ = false;
  bool spaced_ = false;  // the user's line puts blanks between words
  // The line being written: its characters, its pieces, the coordinates' pieces.
  std::string scratch_;
  std::vector<Piece> pieces_, group_;
};
