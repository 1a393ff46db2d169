// Bound controls: what each shows of its variable and what the operator can
// type into an edit field, whichever screen shows them.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/base/error.h"
#include "host/base/text.h"
#include "host/dialogs/dialog.h"

namespace {

// A text field bound with width 0 holds at most this many characters.
constexpr int32_t kDefaultTextWidth = 255;
// A text list that doesn't end within this many bytes is refused.
constexpr size_t kMaxTextListBytes = 1 << 16;

// The most characters a text field's buffer holds besides its NUL.
size_t TextLimit(const Control& c) {
  // Width 8 gives 8, so the module's buffer needs 9 bytes; width 0 gives 255 and needs 256.
  return static_cast<size_t>(c.width > 0 ? c.width : kDefaultTextWidth);
}

// False when no character is left from `from` on, so an empty text or a lone sign isn't a number.
bool AllDigits(const std::string& text, size_t from) {
  if (from >= text.size()) return false;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The limit of three characters is tested before atoi, which keeps its result in range. "255"
// passes; "256" and "0255" are refused.
bool AcceptsByte(const std::string& text) {
  return AllDigits(text, 0) && text.size() <= 3 && atoi(text.c_str()) <= 255;
}

bool AcceptsInt(const std::string& text) {
  size_t from = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (!AllDigits(text, from)) return false;
  // strtoll sets errno on overflow but doesn't clear it on success, so a value left from before
  // would refuse a good number.
  errno = 0;
  long long v = strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
}

bool AcceptsFloat(const std::string& text) {
  // Keeps out what strtof would take besides plain decimals: leading blanks, "inf", "nan" and
  // hexadecimal.
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  float v = strtof(text.c_str(), &end);
  // strtof must have used the whole text, which refuses "1.2.3" and "1e"; "1e99" overflows a float
  // to infinity and is refused too.
  return *end == '\0' && std::isfinite(v);
}

bool Accepts(int32_t type, const std::string& text) {
  switch (type) {
    case kEditText:
      return true;
    case kEditByte:
      return AcceptsByte(text);
    case kEditInt:
    case kEditIntAlt:
      return AcceptsInt(text);
    case kEditFloat:
      return AcceptsFloat(text);
    default:
      return false;
  }
}

std::string ShownEditText(const Control& c) {
  switch (c.editType) {
    case kEditByte:
      return std::to_string(LoadVariable<uint8_t>(c.variable));
    case kEditInt:
    case kEditIntAlt:
      return std::to_string(LoadVariable<int32_t>(c.variable));
    case kEditFloat:
      return FloatText(LoadVariable<float>(c.variable));
    default:
      break;
  }
  // A text as it stands in its buffer of limit + 1 bytes, NUL or not.
  const char* text = static_cast<const char*>(c.variable);
  size_t n = 0;
  while (n <= TextLimit(c) && text[n] != '\0') ++n;
  return std::string(text, n);
}

// Converts without checking, as refusing a text is the part of EditTakes.
void StoreEditText(const Control& c) {
  const std::string& t = c.shownText;
  switch (c.editType) {
    case kEditByte:
      StoreVariable(c.variable, static_cast<uint8_t>(atoi(t.c_str())));
      return;
    case kEditInt:
    case kEditIntAlt:
      StoreVariable(c.variable, static_cast<int32_t>(strtoll(t.c_str(), nullptr, 10)));
      return;
    case kEditFloat:
      StoreVariable(c.variable, strtof(t.c_str(), nullptr));
      return;
    default:
      break;
  }
  // The cut keeps the NUL inside the buffer. With width 4, an unended buffer can show five
  // characters; four are stored and the NUL goes to index 4, the last of its 5 bytes.
  size_t n = t.size() < TextLimit(c) ? t.size() : TextLimit(c);
  char* text = static_cast<char*>(c.variable);
  memcpy(text, t.data(), n);
  text[n] = '\0';
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

void ShownFromVariable(Control* c) {
  switch (c->kind) {
    case ControlKind::kEdit:
      c->shownText = ShownEditText(*c);
      break;
    case ControlKind::kCheck: {
      uint32_t word = LoadVariable<uint32_t>(c->variable);
      // All bits of the mask must be set: with mask 6, word 2 shows off and word 7 shows on.
      c->shownOn = (word & c->mask) == c->mask;
      break;
    }
    case ControlKind::kRadio:
      c->shownOn = LoadVariable<int32_t>(c->variable) == c->value;
      break;
    case ControlKind::kList: {
      int32_t v = LoadVariable<int32_t>(c->variable);
      // An index outside the rows shows as none, and the next store writes that back: 5 in a list
      // of three rows becomes -1 in the variable.
      c->shownRow = (v >= 0 && v < static_cast<int32_t>(c->rows.size())) ? v : -1;
      break;
    }
    case ControlKind::kButton:
      break;
  }
}

void StoreShownValue(const Control& c) {
  switch (c.kind) {
    case ControlKind::kEdit:
      StoreEditText(c);
      break;
    case ControlKind::kCheck: {
      uint32_t word = LoadVariable<uint32_t>(c.variable);
      // The word is read afresh and only the mask's bits change, since other check boxes may share
      // it. With word 13 and mask 6, on gives 15 and off gives 9.
      StoreVariable(c.variable, c.shownOn ? (word | c.mask) : (word & ~c.mask));
      break;
    }
    case ControlKind::kRadio:
      // A button that is off writes nothing; otherwise it would overwrite the value of the one
      // chosen in its group.
      if (c.shownOn) StoreVariable(c.variable, c.value);
      break;
    case ControlKind::kList:
      StoreVariable(c.variable, c.shownRow);
      break;
    case ControlKind::kButton:
      break;
  }
}

// Text has a limit even with width 0, because its buffer is finite; a number with width 0 has
// none.
size_t EditLimit(const Control& c) {
  if (c.editType == kEditText) return TextLimit(c);
  return c.width > 0 ? static_cast<size_t>(c.width) : 0;
}

bool EditTakes(const Control& c, const std::string& kept) { return Accepts(c.editType, kept); }

// The text is cut before it is checked, so "1234" in an integer field of width 2 is kept as "12".
// A refused text leaves the shown one unchanged.
bool TypeIntoEdit(Control* c, const std::string& text) {
  size_t limit = EditLimit(*c);
  std::string kept = limit > 0 ? text.substr(0, limit) : text;
  if (!EditTakes(*c, kept)) return false;
  c->shownText = kept;
  return true;
}

std::string ShownLine(const Control& c) {
  std::string id = std::to_string(c.id);
  switch (c.kind) {
    case ControlKind::kEdit:
      return "edit " + id + " " + Quote(c.shownText);
    case ControlKind::kCheck:
      return "check " + id + " " + OnOff(c.shownOn);
    case ControlKind::kRadio:
      return "radio " + id + " " + OnOff(c.shownOn);
    case ControlKind::kList: {
      std::string line = "list " + id + " selected " +
                         (c.shownRow < 0 ? std::string("none") : std::to_string(c.shownRow)) + ":";
      for (const std::string& row : c.rows) line += " " + Quote(row);
      return line;
    }
    case ControlKind::kButton:
      break;
  }
  return std::string();
}

// The bytes "a", NUL, "b", NUL, NUL give the rows "a" and "b". A null pointer gives no rows, and
// an empty text can't be a row, as it ends the list.
void ReadTextList(const char* items, std::vector<std::string>* rows) {
  rows->clear();
  if (!items) return;
  size_t at = 0;
  while (at < kMaxTextListBytes) {
    size_t n = 0;
    while (at + n < kMaxTextListBytes && items[at + n] != '\0') ++n;
    // The last text ran to the limit without its NUL, so it isn't added and the error below
    // follows.
    if (at + n >= kMaxTextListBytes) break;
    if (n == 0) return;
    rows->emplace_back(items + at, n);
    at += n + 1;
  }
  SessionError("a text list that does not end within " + std::to_string(kMaxTextListBytes >> 10) +
               " KiB");
}
