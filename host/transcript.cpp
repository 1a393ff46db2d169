// The transcript: buffered, so that a run of millions of entities costs no
// flush a line.
#include "host/transcript.h"

#include <charconv>
#include <cstdio>

#include "host/transcript_control.h"

namespace {

// Standard output receives the buffer whenever it grows past this.
constexpr size_t kFlushThreshold = 1 << 20;

// Holds lines for standard output only; captured lines go straight to the sink.
std::string buffer;
// Not owned: the sink must outlive the capture.
std::string* capture = nullptr;
bool muted = false;

void WriteBuffer() {
  if (!buffer.empty()) {
    fwrite(buffer.data(), 1, buffer.size(), stdout);
    buffer.clear();
  }
  fflush(stdout);
}

void AppendEscaped(std::string* out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\n':
      out->append("\\n");
      return;
    case '\t':
      out->append("\\t");
      return;
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    default:
      break;
  }
  // Bytes from 0x7f up are escaped one by one, so a two-byte UTF-8 character such as C3 A9 becomes
  // \xc3\xa9. The unsigned type keeps both kHex indexes within 0 to 15.
  if (c < 0x20 || c >= 0x7f) {
    out->append("\\x");
    out->push_back(kHex[c >> 4]);
    out->push_back(kHex[c & 15]);
  } else {
    out->push_back(static_cast<char>(c));
  }
}

}  // namespace

void Say(const std::string& line) {
  if (muted) return;
  std::string* out = capture ? capture : &buffer;
  out->append(line);
  out->push_back('\n');
  if (!capture && buffer.size() >= kFlushThreshold) WriteBuffer();
}

void FlushTranscript() {
  if (!capture) WriteBuffer();
}

void CaptureTranscript(std::string* sink) {
  // Must come before the switch: once a sink is set, FlushTranscript does nothing, and earlier
  // lines would stay in the buffer.
  FlushTranscript();
  capture = sink;
}

void MuteTranscript() { muted = true; }
void UnmuteTranscript() { muted = false; }

std::string Quote(const char* text) {
  std::string out = "\"";
  // Null gives "" just as an empty text does.
  if (text) {
    for (const char* p = text; *p; ++p) AppendEscaped(&out, static_cast<unsigned char>(*p));
  }
  out.push_back('"');
  return out;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // Goes by length, so a zero byte inside is written as \x00 rather than ending the text.
  for (char c : text) AppendEscaped(&out, static_cast<unsigned char>(c));
  out.push_back('"');
  return out;
}

std::string FloatText(float value) {
  char text[32];
  // to_chars ignores the locale and writes no terminator, so r.ptr marks the end; 0.1f gives 0.1.
  std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, r.ptr);
}
