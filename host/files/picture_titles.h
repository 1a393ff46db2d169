// The <title> of each element of the SVG: the block of the program its
// entity came from (host/drawing/sources.h), as "line 12: N10 G1 X5 Y7",
// which a browser shows when the pointer rests on the element. Entities of
// no known block (a session's, a DXF drawing's) have none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BlockTitles {
 public:
  // Reads the program's lines in one go, where the blocks are known.
  BlockTitles();

  // Whether any entity has a title.
  bool Any() const { return !program_.empty(); }
  // Appends the <title> element of the blocks of entities `ids` (one line
  // a block, in their order, each block once) to `out`; false, appending
  // nothing, when none of them has a known block.
  bool Append(std::string* out, const uint32_t* ids, size_t count);

 private:
  // The title text of a file line, XML text already.
  const std::string& LineTitle(uint32_t line);

  std::string program_;  // the lines the import read, their line ends kept
  uint32_t lastLine_ = 0;  // the line lastTitle_ is of
  std::string lastTitle_;
  std::vector<uint32_t> lines_;  // of the entities of one element
};
