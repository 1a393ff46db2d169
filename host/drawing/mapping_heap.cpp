// Chunk memory from the heap, for systems without the huge page regions of
// mapping_linux.cpp.
#include <cstdlib>

#include "host/drawing/mapping.h"

char* MapChunk(size_t size) { return static_cast<char*>(std::malloc(size)); }

void UnmapChunk(char* base, size_t) { std::free(base); }

void AdviseHugePages(void*, size_t) {}
void ExpectChunkBytes(size_t) {}
void FillAhead(void*, size_t) {}

void FilledUpTo(const void*) {}
