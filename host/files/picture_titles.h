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
  BlockTitles();

  // What each writer keeps: the program's lines read last, a window of
  // them at a time (the entities follow the program's lines, mostly), and
  // the title of the line last asked for (an entity and its label come
  // from one block).
  struct Cache {
    uint32_t first = 0, last = 0;  // the lines `text` holds; none while first is 0
    std::string text;              // those lines, their line ends kept
    uint32_t line = 0;             // the line `title` is of
    std::string title;
    std::vector<uint32_t> blocks;  // the lines of one element's entities
  };

  // Whether any entity has a title.
  bool Any() const { return any_; }
  // Appends the <title> element of the blocks of entities `ids` (one line
  // a block, in their order, each block once) to `out`; false, appending
  // nothing, when none of them has a known block.
  bool Append(std::string* out, const uint32_t* ids, size_t count, Cache* cache) const;
  // Reads lines `first` to `last` into the cache in one go, unless it holds
  // them already: for a writer that knows the lines of what it writes next.
  void Hold(uint32_t first, uint32_t last, Cache* cache) const;

 private:
  // The title text of a file line, XML text already.
  const std::string& LineTitle(uint32_t line, Cache* cache) const;

  bool any_;
};
