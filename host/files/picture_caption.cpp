#include "host/files/picture_caption.h"

#include <algorithm>
#include <vector>

namespace {

// The characters of a shortened name kept at least, either side of "…".
constexpr size_t kLeastNameChars = 16;
constexpr char kEllipsis[] = "\xE2\x80\xA6";

// The advance of each printable ASCII character in thousandths of an em,
// in DejaVu Sans, the widest of the sans-serif faces viewers draw with.
constexpr int kAdvances[] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, 636, 636, 636,
    636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770,
    632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787, 603, 787, 695, 635, 611, 732, 684, 989,
    685, 611, 685, 390, 337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278,
    579, 278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636,
    838
};
static_assert(sizeof kAdvances / sizeof kAdvances[0] == '~' - ' ' + 1, "an advance a character");
// Taken this much wider: hinting and another face may draw a little wider.
constexpr double kWidthMargin = 1.04;
// Any other character, as wide as the widest.
constexpr double kOtherEms = 1.0;

double Ems(unsigned char c) {
  if (c < ' ' || c > '~') return kOtherEms * kWidthMargin;
  return kAdvances[c - ' '] / 1000.0 * kWidthMargin;
}

// UTF-8 text in ems: a character's continuation bytes take no room of
// their own.
double Ems(const std::string& text) {
  double ems = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ems += Ems(c);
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
