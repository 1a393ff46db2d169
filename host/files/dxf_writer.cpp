#include "host/files/dxf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/base/numbers.h"

CheckedDxfWriter::CheckedDxfWriter(OutputFile* file)
    : DL_WriterA(""), file_(file), reals_(new Real[kRealsKept]) {}

CheckedDxfWriter::CheckedDxfWriter(GroupText* text)
    : DL_WriterA(""), text_(text), reals_(new Real[kRealsKept]) {}

void GroupText::Grow(size_t size) {
  size_t capacity = std::max(capacity_ * 2, used_ + size + (1 << 16));
  std::unique_ptr<char[]> data(new char[capacity]);
  if (used_) std::memcpy(data.get(), data_.get(), used_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void CheckedDxfWriter::dxfReal(int gc, double value) const {
  int digits = version == DL_Codes::AC1009_MIN ? 6 : 16;
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  Real& kept = reals_[(bits ^ bits >> 29 ^ bits >> 47) % kRealsKept];
  char* room = Room(kCodeRoom + kRealRoom);
  if (!room) return;  // the file failed: OutputFile keeps why
  char* at = PutCode(gc, room);
  if (kept.size && kept.bits == bits && kept.digits == digits) {
    memcpy(at, kept.text, sizeof kept.text);
    at += kept.size;
  } else {
    char* end = FixedText(value, digits, at);
    if (!end) {  // printf's, in the C locale, with its decimal point
      char text[512];
      snprintf(text, sizeof(text), digits == 6 ? "%.6f" : "%.16f", value);
      strReplace(text, ',', '.');
      Group(gc, text, TrimmedReal(text, strlen(text)));
      return;
    }
    size_t n = TrimmedReal(at, static_cast<size_t>(end - at));
    if (n <= sizeof kept.text) {
      kept.bits = bits;
      kept.digits = static_cast<uint8_t>(digits);
      kept.size = static_cast<uint8_t>(n);
      memcpy(kept.text, at, n);
    }
    at += n;
  }
  *at++ = '\n';
  Used(static_cast<size_t>(at - room));
}

void CheckedDxfWriter::dxfInt(int gc, int value) const {
  char text[16];
  char* end = text;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) *end++ = '-', magnitude = 0u - magnitude;
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (count > 0) *end++ = digits[--count];
  Group(gc, text, static_cast<size_t>(end - text));
}

void CheckedDxfWriter::dxfHex(int gc, int value) const {
  char text[8];
  int n = 0;
  uint32_t bits = static_cast<uint32_t>(value);  // as "%X" writes it
  do {
    text[n++] = "0123456789ABCDEF"[bits & 15];
    bits >>= 4;
  } while (bits != 0);
  std::reverse(text, text + n);
  Group(gc, text, static_cast<size_t>(n));
}

void CheckedDxfWriter::dxfString(int gc, const char* value) const {
  Group(gc, value ? value : "", value ? strlen(value) : 0);
}

void CheckedDxfWriter::dxfString(int gc, const std::string& value) const {
  Group(gc, value.data(), value.size());
}

// The code right-aligned in three columns (wider where it has more
// digits) and its line's end.
char* CheckedDxfWriter::PutCode(int gc, char* at) {
  if (gc >= 0 && gc < 1000) {
    at[0] = gc >= 100 ? static_cast<char>('0' + gc / 100) : ' ';
    at[1] = gc >= 10 ? static_cast<char>('0' + gc / 10 % 10) : ' ';
    at[2] = static_cast<char>('0' + gc % 10);
    at += 3;
  } else {
    char code[16];
    int n = snprintf(code, sizeof code, gc < 10 ? "  %d" : "%d", gc);
    memcpy(at, code, static_cast<size_t>(n));
    at += n;
  }
  *at++ = '\n';
  return at;
}

// Of a real's `size` characters, those kept: the zeros at the end go but
// for the first after the point.
size_t CheckedDxfWriter::TrimmedReal(const char* text, size_t size) {
  const char* dot = static_cast<const char*>(memchr(text, '.', size));
  if (!dot) return size;
  size_t keep = static_cast<size_t>(dot - text) + 2;
  while (size > keep && text[size - 1] == '0') --size;
  return size;
}

// The code and the value written straight into the file's buffer; a long
// value after the code.
void CheckedDxfWriter::Group(int gc, const char* value, size_t size) const {
  char* room = size <= OutputFile::kRoom - kCodeRoom ? Room(kCodeRoom + size + 1) : nullptr;
  if (!room) {  // a long value, or a file that failed: OutputFile keeps that
    char code[kCodeRoom];
    Put(code, static_cast<size_t>(PutCode(gc, code) - code));
    Put(value, size);
    Put("\n", 1);
    return;
  }
  char* at = PutCode(gc, room);
  for (size_t i = 0; i < size; ++i) *at++ = value[i];
  *at++ = '\n';
  Used(static_cast<size_t>(at - room));
}
