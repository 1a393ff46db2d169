// A digest of appended records, byte by byte and in order: the counting
// host and the stand-in each take one of what the module appended, and the
// import benchmark compares the two, so that the module alone is shown to
// append the stand-in's records, not only as many of each kind.
#pragma once

#include <cstdint>

#include "records/entities.h"

// FNV-1a over 64 bits, from its offset basis.
struct RecordDigest {
  uint64_t value = 0xcbf29ce484222325ull;

  // Takes the record's `length` bytes, its header among them.
  void Add(const EntityHeader* record) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    for (uint32_t i = 0; i < record->length; ++i) {
      value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
  }
};
