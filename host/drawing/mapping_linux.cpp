// Chunk memory on Linux. Chunks come two by two from regions of one huge
// page (2 MiB, on a 2 MiB boundary), which the kernel is asked to back by
// a huge page and to fill at once: one fault and one clearing a region
// where pages of 4 KiB take 512 of each, and far less to tear down at
// exit. Where huge pages are not to be had the same calls fill the region
// with small pages. Memory of any other size is a mapping of its own,
// filled at once.
//
// Filling a region is clearing it, and on a virtual machine that hands
// freed memory back to its host the clearing waits for the host to give
// the memory again: most of the import's time after an idle moment. Where
// the drawing is expected to grow large, a helper thread maps and fills
// the regions a few ahead of the store, so that this waiting leaves the
// store's path.
#include <pthread.h>
#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/base/threads.h"
#include "host/drawing/mapping.h"

namespace {

constexpr size_t kHugePage = 2u << 20;
static_assert(kHugePage % kChunkSize == 0, "a region holds whole chunks");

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

// Regions mapped and filled by a helper thread, at most kAhead ready at a
// time and no more than were expected in all. A region is handed to the
// store only once filled, so the store never shares one with the helper.
// The same thread fills the huge pages of one more range (the index) a
// little ahead of where its writer has reached; filling writes nothing, so
// a page the writer fills at the same time keeps what it writes.
class RegionsAhead {
 public:
  ~RegionsAhead() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (running_) pthread_join(thread_, nullptr);
    for (size_t i = 0; i < readyCount_; ++i) munmap(ready_[i], kHugePage);
  }

  // `regions` more regions to make; the helper starts with the first.
  void Expect(size_t regions) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      toMake_ += regions;
      if (!running_ && !ThreadsRefused()) running_ = StartHelper();
    }
    wake_.notify_one();
  }

  // The range to fill ahead of Reached, once the helper runs.
  void FillRange(char* base, size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    rangeBase_ = base;
    rangeFilled_ = base;
    rangeEnd_ = base + bytes;
    rangeWanted_ = base;
  }

  // The range's writer has come to `at`: the next kRangeAhead bytes are
  // to be filled.
  void Reached(const char* at) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!running_ || at < rangeBase_ || at >= rangeEnd_) return;
      size_t ahead = static_cast<size_t>(rangeEnd_ - at);
      rangeWanted_ = ahead > kRangeAhead ? rangeBase_ + (at - rangeBase_) + kRangeAhead : rangeEnd_;
      if (rangeWanted_ <= rangeFilled_) return;
    }
    wake_.notify_one();
  }

  // A filled region, or null when none is ready.
  char* Take() {
    char* region = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (readyCount_ > 0) {
        region = ready_[0];
        for (size_t i = 1; i < readyCount_; ++i) ready_[i - 1] = ready_[i];
        --readyCount_;
      } else if (toMake_ > 0) {
        --toMake_;  // the store maps this one itself
      }
    }
    if (region) wake_.notify_one();
    return region;
  }

 private:
  static constexpr size_t kAhead = 2;
  static constexpr size_t kRangeAhead = 2 * kHugePage;
  // The helper's stack: it calls only the system, and the address space of
  // a 32-bit process is better kept for the drawing.
  static constexpr size_t kHelperStack = 64u << 10;

  bool StartHelper() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, kHelperStack);
    bool started = pthread_create(&thread_, &attributes, &RegionsAhead::Run, this) == 0;
    pthread_attr_destroy(&attributes);
    return started;
  }

  static void* Run(void* self) {
    static_cast<RegionsAhead*>(self)->MakeRegions();
    return nullptr;
  }

  void MakeRegions() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] {
        return stopping_ || rangeFilled_ < rangeWanted_ || (toMake_ > 0 && readyCount_ < kAhead);
      });
      if (stopping_) return;
      if (rangeFilled_ < rangeWanted_) {
        FillRangeStep(hold);
        continue;
      }
      --toMake_;
      hold.unlock();
      char* region = MapRegion();
      hold.lock();
      if (!region) {
        toMake_ = 0;  // no address space left: the store finds that out itself
        continue;
      }
      ready_[readyCount_++] = region;
    }
  }

  // Fills the range's next huge page, or up to its end, the lock released
  // meanwhile.
  void FillRangeStep(std::unique_lock<std::mutex>& hold) {
    char* from = rangeFilled_;
    uintptr_t next = (reinterpret_cast<uintptr_t>(from) + kHugePage) & ~uintptr_t(kHugePage - 1);
    char* to = reinterpret_cast<char*>(next);
    if (to > rangeEnd_ || to < from) to = rangeEnd_;
    rangeFilled_ = to;
    hold.unlock();
#if defined(MADV_POPULATE_WRITE)
    uintptr_t page = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(4095);
    madvise(reinterpret_cast<void*>(page), to - reinterpret_cast<char*>(page), MADV_POPULATE_WRITE);
#endif
    hold.lock();
  }

  std::mutex lock_;
  std::condition_variable wake_;
  char* ready_[kAhead] = {};
  size_t readyCount_ = 0;
  size_t toMake_ = 0;
  char* rangeBase_ = nullptr;
  char* rangeFilled_ = nullptr;  // the range's pages below it are filled
  char* rangeWanted_ = nullptr;
  char* rangeEnd_ = nullptr;
  bool stopping_ = false;
  bool running_ = false;
  pthread_t thread_{};
};

RegionsAhead regionsAhead;

// The chunks of the last region not handed out yet.
char* regionRest = nullptr;
size_t regionRestBytes = 0;

}  // namespace

void ExpectChunkBytes(size_t bytes) { regionsAhead.Expect(bytes / kHugePage); }

char* MapChunk(size_t size) {
  if (size != kChunkSize) return MapPresent(size);
  if (regionRestBytes == 0) {
    regionRest = regionsAhead.Take();
    if (!regionRest) regionRest = MapRegion();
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

void FillAhead(void* base, size_t bytes) { regionsAhead.FillRange(static_cast<char*>(base), bytes); }

void FilledUpTo(const void* at) { regionsAhead.Reached(static_cast<const char*>(at)); }
