/*
 * Converts text between the code pages a DXF drawing can name, UTF-8, and a stored form made of
 * code page 1252 bytes with \U+XXXX escapes for the characters that page lacks. CodePageToUtf8
 * picks a converter by the page's name; ReadDxfEscapes works on its kind of output, since it
 * appends UTF-8 to the bytes it copies. Utf8ToDrawingText and DrawingTextToUtf8 go to the stored
 * form and back. They all share one table for 1252, one UTF-8 decoder and one encoder, and keep no
 * state between calls.
 */
#include "host/base/codepage.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/base/text.h"

namespace {

constexpr unsigned long kReplacement = 0xFFFD;

// Code page 1252 from 0x80 to 0x9F; 0 where it defines no character. The
// rest of its upper half is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

// The code point of a byte of code page 1252, 0 for one it leaves undefined.
unsigned long FromCp1252(unsigned char c) {
  // A zero byte also comes back as 0, so callers that can meet one must test the byte itself
  // before they take 0 for undefined.
  if (c < 0x80 || c >= 0xA0) return c;
  return kCp1252High[c - 0x80];
}

// The byte of code page 1252 for a code point, or -1.
int ToCp1252(unsigned long code) {
  // These ranges map to themselves; only 0x80 to 0x9F needs the search. U+20AC is found at index 0
  // and gives 0x80, while U+0081 is not found and gives -1.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == code) return 0x80 + i;
  }
  return -1;
}

// The code point of the UTF-8 character at text[*i], *i moved past it; -1
// (and *i moved one byte) where no well-formed character starts.
long NextUtf8(const std::string& text, size_t* i) {
  unsigned char c = static_cast<unsigned char>(text[*i]);
  if (c < 0x80) {
    ++*i;
    return c;
  }
  // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A stray
  // continuation byte matches none and leaves 0.
  int more = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
  if (more == 0 || *i + more >= text.size()) {  // no lead byte, or cut short
    ++*i;
    return -1;
  }
  // The mask keeps the lead byte's payload: 5 bits with one byte to follow, 4 with two, 3 with
  // three.
  unsigned long code = c & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    unsigned char next = static_cast<unsigned char>(text[*i + k]);
    // Only one byte is skipped on failure, so a good character that starts right after a broken
    // lead byte is still read.
    if ((next >> 6) != 2) {
      ++*i;
      return -1;
    }
    code = code << 6 | (next & 0x3F);
  }
  // The least code point that needs each length. It rejects overlong forms: C0 80 would decode to
  // 0, below 0x80.
  static const unsigned long kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++*i;
    return -1;
  }
  *i += more + 1;
  return static_cast<long>(code);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\U+XXXX" at text[i]: its code point, or -1; *length the escape's bytes.
long EscapeAt(const std::string& text, size_t i, size_t* length) {
  constexpr size_t kDigits = 4;
  if (text.compare(i, 3, "\\U+") != 0 && text.compare(i, 3, "\\u+") != 0) return -1;
  unsigned long code = 0;
  size_t digits = 0;
  // Exactly four digits are taken, so a fifth hex digit stays ordinary text: \U+00E95 is U+00E9
  // followed by "5".
  while (digits < kDigits && i + 3 + digits < text.size()) {
    int v = HexValue(text[i + 3 + digits]);
    if (v < 0) break;
    code = code << 4 | static_cast<unsigned long>(v);
    ++digits;
  }
  if (digits < kDigits) return -1;
  *length = 3 + digits;
  return static_cast<long>(code);
}

// The characters of the special codes %%d, %%p and %%c.
unsigned long PercentCode(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'd': return 0xB0;
    case 'p': return 0xB1;
    case 'c': return 0xD8;
    default: return 0;
  }
}

// FindCodePage compares against upper-cased text, so the names in the first column must be in
// upper case. Several names may share one page, as ANSI_950, DOS950 and BIG5 do.
const CodePageName kCodePages[] = {
    {"ANSI_874", 874, "CP874"},     {"ANSI_932", 932, "CP932"},
    {"ANSI_936", 936, "CP936"},     {"ANSI_949", 949, "CP949"},
    {"ANSI_950", 950, "CP950"},     {"ANSI_1250", 1250, "CP1250"},
    {"ANSI_1251", 1251, "CP1251"},  {"ANSI_1252", 1252, "CP1252"},
    {"ANSI_1253", 1253, "CP1253"},  {"ANSI_1254", 1254, "CP1254"},
    {"ANSI_1255", 1255, "CP1255"},  {"ANSI_1256", 1256, "CP1256"},
    {"ANSI_1257", 1257, "CP1257"},  {"ANSI_1258", 1258, "CP1258"},
    {"ANSI_1361", 1361, "CP1361"},  {"DOS437", 437, "CP437"},
    {"DOS850", 850, "CP850"},       {"DOS852", 852, "CP852"},
    {"DOS855", 855, "CP855"},       {"DOS857", 857, "CP857"},
    {"DOS860", 860, "CP860"},       {"DOS861", 861, "CP861"},
    {"DOS863", 863, "CP863"},       {"DOS864", 864, "CP864"},
    {"DOS865", 865, "CP865"},       {"DOS866", 866, "CP866"},
    {"DOS869", 869, "CP869"},       {"DOS932", 932, "CP932"},
    {"DOS936", 936, "CP936"},       {"DOS949", 949, "CP949"},
    {"DOS950", 950, "CP950"},       {"BIG5", 950, "CP950"},
    {"GB2312", 936, "CP936"},       {"KSC5601", 949, "CP949"},
    {"JOHAB", 1361, "CP1361"},      {"MACINTOSH", 10000, "MACINTOSH"},
    {"ISO8859-1", 28591, "ISO-8859-1"}, {"ISO8859-2", 28592, "ISO-8859-2"},
    {"ISO8859-3", 28593, "ISO-8859-3"}, {"ISO8859-4", 28594, "ISO-8859-4"},
    {"ISO8859-5", 28595, "ISO-8859-5"}, {"ISO8859-6", 28596, "ISO-8859-6"},
    {"ISO8859-7", 28597, "ISO-8859-7"}, {"ISO8859-8", 28598, "ISO-8859-8"},
    {"ISO8859-9", 28599, "ISO-8859-9"}, {"UTF8", 65001, "UTF-8"},
};

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    unsigned long code = FromCp1252(c);
    AppendUtf8(&out, code != 0 || c == 0 ? code : c);  // undefined: as Latin-1 reads it
  }
  return out;
}

}  // namespace

// Surrogates and codes above 0x10FFFF become U+FFFD, so what is appended is well-formed. For
// example, 0xE9 is below 0x800 and gives C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void AppendUtf8(std::string* out, unsigned long code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | code >> 18));
    out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Case and surrounding blanks don't matter. The result points into the static table, so the caller
// must not free it; null means the name is unknown.
const CodePageName* FindCodePage(const std::string& dxfName) {
  std::string upper = UpperText(Trimmed(dxfName, " \t"));
  for (const CodePageName& page : kCodePages) {
    if (upper == page.dxf) return &page;
  }
  return nullptr;
}

std::string CodePageToUtf8(const std::string& bytes, const std::string& codePage) {
  // Pure ASCII is returned as it is, before the page's name is even looked up.
  bool ascii = true;
  for (unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) return bytes;
  const CodePageName* page = FindCodePage(codePage);
  // An unknown or empty page name is read as 1252 instead of failing.
  if (!page || page->windows == 1252) return Cp1252ToUtf8(bytes);
  if (page->windows == 65001) return CleanUtf8(bytes);
  // Latin-1 can't share the 1252 path: here 0x80 becomes U+0080, there U+20AC.
  if (page->windows == 28591) {
    std::string out;
    for (unsigned char c : bytes) AppendUtf8(&out, c);
    return out;
  }
  return PlatformToUtf8(bytes, *page);
}

// Repairs text that claims to be UTF-8: well-formed characters are copied byte for byte, and each
// byte that starts none is read as 1252. A lone E9 at the end of the text thus becomes C3 A9.
std::string CleanUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    size_t at = i;
    long code = NextUtf8(bytes, &i);
    if (code >= 0) {
      out.append(bytes, at, i - at);
    } else {
      unsigned char c = static_cast<unsigned char>(bytes[at]);
      unsigned long cp = FromCp1252(c);
      AppendUtf8(&out, cp != 0 ? cp : c);
    }
  }
  return out;
}

// Works in one pass from left to right and doesn't scan its own output again, so a percent sign
// made from an escape can't begin a new code.
std::string ReadDxfEscapes(const std::string& text, bool percentCodes) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    long code = EscapeAt(text, i, &length);
    if (code >= 0) {
      AppendUtf8(&out, static_cast<unsigned long>(code));
      i += length;
      continue;
    }
    // A third character must exist before it is read; a trailing %% is copied as it stands.
    if (percentCodes && text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
      char c = text[i + 2];
      if (c == '%') {
        out.push_back('%');
        i += 3;
        continue;
      }
      if (unsigned long special = PercentCode(c)) {
        AppendUtf8(&out, special);
        i += 3;
        continue;
      }
      // The under- and overline switches produce no character, so they are dropped.
      if (c == 'u' || c == 'U' || c == 'o' || c == 'O') {
        i += 3;
        continue;
      }
      // Three digits give a character by number: %%065 is "A", and %%128 goes through 1252 to
      // U+20AC. Numbers from 256 to 999 are taken as code points themselves.
      if (i + 4 < text.size() && std::isdigit(static_cast<unsigned char>(c)) &&
          std::isdigit(static_cast<unsigned char>(text[i + 3])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 4]))) {
        unsigned long number = std::strtoul(text.substr(i + 2, 3).c_str(), nullptr, 10);
        unsigned long cp = number < 256 ? FromCp1252(static_cast<unsigned char>(number)) : 0;
        AppendUtf8(&out, cp != 0 ? cp : number);
        i += 5;
        continue;
      }
    }
    // An unrecognised %% code loses nothing: one byte is copied and the scan resumes at the next.
    out.push_back(text[i++]);
  }
  return out;
}

// Characters of 1252 become one byte and the others an escape. Each malformed byte is written as
// \U+FFFD, not guessed at as CleanUtf8 does.
std::string Utf8ToDrawingText(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    long code = NextUtf8(utf8, &i);
    if (code < 0) code = static_cast<long>(kReplacement);
    int byte = ToCp1252(static_cast<unsigned long>(code));
    if (byte >= 0) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    if (code > 0xFFFF) code = static_cast<long>(kReplacement);  // an escape holds four digits
    char escape[16];
    snprintf(escape, sizeof escape, "\\U+%04lX", static_cast<unsigned long>(code));
    out += escape;
  }
  return out;
}

// The inverse of the stored form; percent codes are left alone. Without a high byte or a backslash
// there is nothing to convert.
std::string DrawingTextToUtf8(std::string stored) {
  bool plain = true;
  for (unsigned char c : stored) plain = plain && c < 0x80 && c != '\\';
  if (plain) return stored;
  std::string out;
  for (size_t i = 0; i < stored.size();) {
    size_t length = 0;
    long code = EscapeAt(stored, i, &length);
    if (code >= 0) {
      AppendUtf8(&out, static_cast<unsigned long>(code));
      i += length;
      continue;
    }
    // An undefined byte such as 0x81 is read as U+0081, and a zero byte stays zero.
    unsigned char c = static_cast<unsigned char>(stored[i++]);
    unsigned long cp = FromCp1252(c);
    AppendUtf8(&out, cp != 0 || c == 0 ? cp : c);
  }
  return out;
}

// Keeps the text in 1252 and escapes only the high bytes that the table leaves undefined: 0x81
// becomes \U+0081, which EscapeAt reads back as the same code point.
std::string DrawingTextToDxf(std::string stored) {
  bool held = true;
  for (unsigned char c : stored) held = held && (c < 0x80 || FromCp1252(c) != 0);
  if (held) return stored;
  std::string out;
  for (unsigned char c : stored) {
    if (c >= 0x80 && FromCp1252(c) == 0) {
      char escape[16];
      snprintf(escape, sizeof escape, "\\U+%04X", c);
      out += escape;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}
