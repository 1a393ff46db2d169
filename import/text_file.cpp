#include "import/text_file.h"

#include "shell/winapi.h"

#if defined(_WIN32)

bool OpenTextFile(TextFile* file, const char* path) {
  file->file = fopen(path, "rt");
  return file->file != nullptr;
}

char* ReadTextLine(char* out, int size, TextFile* file) {
  char* line = fgets(out, size, file->file);
  if (line) CharUpperA(line);
  return line;
}

void CloseTextFile(TextFile* file) { fclose(file->file); }

#else

#include <emmintrin.h>
#include <sys/stat.h>

#include <cstring>

namespace {

constexpr char kCtrlZ = 0x1A;

bool IsFolder(FILE* f) {
  struct stat info;
  return fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode);
}

// The position of the first `c` of the buffer at or after `next`, or `end`.
size_t FindInBuffer(const TextFile* file, char c) {
  const void* at = memchr(file->buffer + file->next, c, file->end - file->next);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - file->buffer) : file->end;
}

// Makes at least one unread byte available unless the file is over.
bool Fill(TextFile* file) {
  if (file->next < file->end) return true;
  if (file->ended) return false;
  file->next = 0;
  file->end = fread(file->buffer, 1, kTextFileBufferSize, file->file);
  if (file->end == 0) file->ended = true;
  file->nextCr = FindInBuffer(file, '\r');
  file->nextCtrlZ = FindInBuffer(file, kCtrlZ);
  return file->end != 0;
}

// The next character as text mode gives it, or -1 at the end: a CR with a
// LF right behind it comes out as the LF alone, a Ctrl-Z ends the file.
int NextChar(TextFile* file) {
  if (!Fill(file)) return -1;
  char c = file->buffer[file->next++];
  if (c == kCtrlZ) {
    file->ended = true;
    file->next = file->end;
    return -1;
  }
  if (c == '\r' && Fill(file) && file->buffer[file->next] == '\n') {
    ++file->next;
    c = '\n';
  }
  return static_cast<unsigned char>(c);
}

// The character as CharUpperA leaves it: a-z become A-Z.
char Upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return static_cast<char>(u ^ (static_cast<unsigned>(u - 'a') < 26u ? 0x20 : 0));
}

// Copies the `n` characters at `in` to `out`, upper-cased, up to the first
// LF; returns how many it copied. Sixteen at a time: a line is a few dozen
// characters, too short for a search and a copy of their own to pay, and
// the letters are turned in the same pass.
size_t CopyBeforeLineFeed(char* out, const char* in, size_t n) {
  constexpr size_t kChunk = sizeof(__m128i);
  static_assert(kChunk == 16, "sixteen characters a chunk");
  const __m128i lineFeed = _mm_set1_epi8('\n');
  // Signed compares: the bytes from 0x80 up count as below 'a'.
  const __m128i beforeA = _mm_set1_epi8('a' - 1);
  const __m128i afterZ = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  size_t i = 0;
  for (; i + kChunk <= n; i += kChunk) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(chunk, beforeA), _mm_cmplt_epi8(chunk, afterZ));
    __m128i upper = _mm_xor_si128(chunk, _mm_and_si128(lower, caseBit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), upper);
    unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed)));
    if (found != 0) return i + static_cast<size_t>(__builtin_ctz(found));
  }
  for (; i < n && in[i] != '\n'; ++i) out[i] = Upper(in[i]);
  return i;
}

// Copies the buffered characters up to the first that text mode treats
// apart (LF, CR, Ctrl-Z), at most `room` of them; returns how many. The
// Ctrl-Z ahead is looked for once a buffer (it ends the file), the CR
// ahead again only once it is passed: not both at every line.
size_t CopyPlain(char* out, size_t room, TextFile* file) {
  if (!Fill(file)) return 0;
  if (file->nextCr < file->next) file->nextCr = FindInBuffer(file, '\r');
  size_t stop = file->nextCr < file->nextCtrlZ ? file->nextCr : file->nextCtrlZ;
  size_t plain = stop - file->next;
  size_t n = plain < room ? plain : room;
  n = CopyBeforeLineFeed(out, file->buffer + file->next, n);
  file->next += n;
  return n;
}

}  // namespace

bool OpenTextFile(TextFile* file, const char* path) {
  file->file = fopen(path, "rb");
  if (file->file == nullptr) return false;
  if (IsFolder(file->file)) {
    fclose(file->file);
    file->file = nullptr;
    return false;
  }
  file->next = 0;
  file->end = 0;
  file->ended = false;
  file->nextCr = 0;
  file->nextCtrlZ = 0;
  return true;
}

char* ReadTextLine(char* out, int size, TextFile* file) {
  if (size <= 0) return nullptr;
  size_t room = static_cast<size_t>(size) - 1;
  size_t count = 0;
  while (count < room) {
    count += CopyPlain(out + count, room - count, file);
    if (count == room) break;
    int c = NextChar(file);
    if (c < 0) break;
    out[count++] = Upper(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (count == 0) return nullptr;
  out[count] = '\0';
  return out;
}

void CloseTextFile(TextFile* file) {
  if (file->file != nullptr) fclose(file->file);
  file->file = nullptr;
}

#endif
