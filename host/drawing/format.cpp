// FormSt: the texts of the module's labels, numbers put into a format.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/host.h"

namespace {

constexpr int kMaxDecimals = 20;
// FormSt writes at most this many characters, then the NUL.
constexpr size_t kFormatLimit = kFormStOutSize - 1;
constexpr int kMaxSlots = 99;

// The slots of a format: they end where a null value pointer stands.
int SlotCount(const FormatSpec* layout) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(layout->slots);
  int count = 0;
  for (; count < kMaxSlots; ++count) {
    const void* value;
    std::memcpy(&value, bytes + count * sizeof(FormatSlot), sizeof value);
    if (!value) break;
  }
  return count;
}

// The text of slot `number` (1-based), false when there is no such f32 slot.
bool SlotText(const FormatSpec* layout, int count, int number, std::string* text) {
  if (number < 1 || number > count) return false;
  FormatSlot slot;
  std::memcpy(&slot, reinterpret_cast<const uint8_t*>(layout->slots) +
                         (number - 1) * sizeof(FormatSlot), sizeof slot);
  if (slot.valueType != kFormatFloat) return false;
  float value;
  std::memcpy(&value, slot.value, sizeof value);
  char buffer[512];
  int decimals = std::min<int>(slot.decimals, kMaxDecimals);
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(value));
  *text = buffer;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// "!" and two digits stand for a slot's value, with the slot's decimals;
// every other character, and a placeholder naming no f32 slot, is copied.
// At most kFormatLimit characters are written, then the NUL.
XPHOST void XPCALL FormSt(const FormatSpec* layout, char* out) {
  if (!out) return;
  std::string text;
  if (layout && layout->format) {
    int count = SlotCount(layout);
    for (const char* p = layout->format; *p && text.size() < kFormatLimit; ++p) {
      std::string value;
      if (p[0] == '!' && IsDigit(p[1]) && IsDigit(p[2]) &&
          SlotText(layout, count, (p[1] - '0') * 10 + (p[2] - '0'), &value)) {
        text += value;
        p += 2;
      } else {
        text += *p;
      }
    }
  }
  size_t n = std::min(text.size(), kFormatLimit);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}
