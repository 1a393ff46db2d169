#include "host/files/picture_caption.h"

#include <algorithm>
#include <vector>

namespace {

// The characters of a shortened name kept at least, either side of "…".
constexpr size_t kLeastNameChars = 16;
constexpr char kEllipsis[] = "\xE2\x80\xA6";

// A character's advance in ems, the widest of the common sans-serif faces
// for its class: narrow punctuation and letters, wide letters, capitals,
// and the rest (digits and lower case).
double Ems(unsigned char c) {
  struct Class {
    const char* chars;
    double ems;
  };
  static const Class kClasses[] = {
      {" .,:;!|'`ijlI()[]{}/\\-", 0.42},
      {"mwMW%@", 1.0},
      {"ABCDEFGHJKLNOPQRSTUVXYZ&", 0.80},
  };
  for (const Class& k : kClasses) {
    for (const char* p = k.chars; *p; ++p) {
      if (static_cast<unsigned char>(*p) == c) return k.ems;
    }
  }
  return 0.66;
}

// UTF-8 text in ems: a character's continuation bytes take no room of
// their own.
double Ems(const std::string& text) {
  double ems = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ems += c < 0x80 ? Ems(c) : 0.85;
  }
  return ems;
}

// The characters of UTF-8 text, each with its continuation bytes.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> chars;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80 && !chars.empty()) {
      chars.back().push_back(static_cast<char>(c));
    } else {
      chars.emplace_back(1, static_cast<char>(c));
    }
  }
  return chars;
}

// The name with its middle left out, `keep` characters in all.
std::string Shortened(const std::vector<std::string>& chars, size_t keep) {
  size_t head = (keep + 1) / 2, tail = keep / 2;
  std::string text;
  for (size_t i = 0; i < head; ++i) text += chars[i];
  text += kEllipsis;
  for (size_t i = chars.size() - tail; i < chars.size(); ++i) text += chars[i];
  return text;
}

}  // namespace

FittedCaption FitCaption(const std::string& name, const std::string& rest, double size,
                         double room) {
  double roomEms = size > 0 ? room / size : 0;
  std::string shown = name;
  if (Ems(name + rest) > roomEms) {
    std::vector<std::string> chars = Characters(name);
    for (size_t keep = chars.size(); keep-- > kLeastNameChars;) {
      shown = Shortened(chars, keep);
      if (Ems(shown + rest) <= roomEms) break;
    }
  }
  FittedCaption caption{shown + rest, size};
  double ems = Ems(caption.text);
  if (ems > roomEms && room > 0) caption.size = room / ems;
  return caption;
}
