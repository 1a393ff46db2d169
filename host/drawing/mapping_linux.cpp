// Chunk memory on Linux. Chunks come two by two from regions of one huge
// page (2 MiB, on a 2 MiB boundary), which the kernel is asked to back by
// a huge page and to fill at once: one fault and one clearing a region
// where pages of 4 KiB take 512 of each, and far less to tear down at
// exit. Where huge pages are not to be had the same calls fill the region
// with small pages. Memory of any other size is a mapping of its own,
// filled at once.
#include <sys/mman.h>

#include <cstdint>

#include "host/drawing/mapping.h"

namespace {

constexpr size_t kHugePage = 2u << 20;
static_assert(kHugePage % kChunkSize == 0, "a region holds whole chunks");

// The chunks of the last region not handed out yet.
char* regionRest = nullptr;
size_t regionRestBytes = 0;

// `size` bytes of pages present, or null.
char* MapPresent(size_t size) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return base == MAP_FAILED ? nullptr : static_cast<char*>(base);
}

// A region of one huge page on its boundary, filled; null when no address
// space is left. The mapping is made a huge page larger, and what lies
// outside the boundaries given back.
char* MapRegion() {
  size_t mapped = kHugePage * 2;
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return MapPresent(kHugePage);
  uintptr_t start = reinterpret_cast<uintptr_t>(base);
  uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(base, aligned - start);
  if (aligned + kHugePage < start + mapped) {
    munmap(reinterpret_cast<void*>(aligned + kHugePage), start + mapped - aligned - kHugePage);
  }
  char* region = reinterpret_cast<char*>(aligned);
  madvise(region, kHugePage, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  // An older kernel refuses it (and older headers lack it): the region then
  // fills as it is written.
  madvise(region, kHugePage, MADV_POPULATE_WRITE);
#endif
  return region;
}

}  // namespace

char* MapChunk(size_t size) {
  if (size != kChunkSize) return MapPresent(size);
  if (regionRestBytes == 0) {
    regionRest = MapRegion();
    if (!regionRest) return nullptr;
    regionRestBytes = kHugePage;
  }
  char* chunk = regionRest;
  regionRest += kChunkSize;
  regionRestBytes -= kChunkSize;
  return chunk;
}

void UnmapChunk(char* base, size_t size) { munmap(base, size); }

void AdviseHugePages(void* base, size_t bytes) {
  uintptr_t start = reinterpret_cast<uintptr_t>(base);
  uintptr_t first = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  uintptr_t last = (start + bytes) & ~uintptr_t(kHugePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
