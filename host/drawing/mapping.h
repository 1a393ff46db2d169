// Memory for the store's chunks, from the system. On Linux (mapping_linux.cpp)
// chunks come two by two from regions of one huge page, filled at once;
// elsewhere (mapping_heap.cpp) from the heap.
#pragma once

#include <cstddef>

// The size of the store's chunks; a record too large for one gets memory
// of its own size.
constexpr size_t kChunkSize = 1u << 20;

// Tells that the drawing is about to grow by about `bytes` of chunks: on
// Linux a helper thread then makes them ready ahead of the store.
void ExpectChunkBytes(size_t bytes);
// `size` bytes of memory for a chunk, or null when there is none.
char* MapChunk(size_t size);
// Gives back what MapChunk gave, with the size it was asked for.
void UnmapChunk(char* base, size_t size);
// Asks for huge pages under the part of [base, base + bytes) that whole
// huge pages cover, where the system has them; the rest keeps small ones.
// Only advice: memory that is never touched stays unbacked either way.
void AdviseHugePages(void* base, size_t bytes);
// Where the helper of ExpectChunkBytes runs, it fills [base, base + bytes)
// a little ahead of where FilledUpTo says its writer has come.
void FillAhead(void* base, size_t bytes);
void FilledUpTo(const void* at);
