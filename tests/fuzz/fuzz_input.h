// Fields taken from the front of a fuzz input, one after another. Once the
// bytes run out every field reads as zero (a text as empty), so that any
// input, however short, is a whole case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct FuzzBytes {
  const uint8_t* data;
  size_t size;
  size_t at;  // the next byte to take
};

inline FuzzBytes MakeFuzzBytes(const uint8_t* data, size_t size) {
  return FuzzBytes{data, size, 0};
}

inline size_t BytesLeft(const FuzzBytes& in) { return in.size - in.at; }

inline uint8_t TakeByte(FuzzBytes* in) {
  return in->at < in->size ? in->data[in->at++] : 0;
}

// Little-endian, as the records store their fields.
inline uint32_t TakeU32(FuzzBytes* in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(TakeByte(in)) << (8 * i);
  return v;
}

inline uint16_t TakeU16(FuzzBytes* in) {
  uint16_t low = TakeByte(in);
  return static_cast<uint16_t>(low | (TakeByte(in) << 8));
}

// Any bit pattern: NaNs, infinities, denormals and zeros of both signs.
inline float TakeFloat(FuzzBytes* in) {
  uint32_t bits = TakeU32(in);
  float v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

// Up to `count` bytes, fewer when the input ends first.
inline std::string TakeText(FuzzBytes* in, size_t count) {
  size_t n = count < BytesLeft(*in) ? count : BytesLeft(*in);
  std::string text(reinterpret_cast<const char*>(in->data + in->at), n);
  in->at += n;
  return text;
}

// Everything not taken yet.
inline std::string TakeRest(FuzzBytes* in) { return TakeText(in, BytesLeft(*in)); }
