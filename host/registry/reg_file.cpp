// The regedit export format, read and written. Every value of the file is
// below HKEY_CURRENT_USER, the only root the host gives the module.
#include "host/registry/reg_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/base/text.h"

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
// Accepted when read but not written: FormatRegFile starts its text with kHeader.
const char kOldHeader[] = "REGEDIT4";
// Matched without regard to case when read. AppendKey puts it back before each path, since the
// image holds paths without it.
const char kRoot[] = "HKEY_CURRENT_USER";
constexpr uint32_t kRegString = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
// regedit breaks a hex line once it has reached this column.
constexpr size_t kHexBreakColumn = 77;

struct Reader {
  std::vector<std::string> lines;  // decoded, without their line ends
  // ReadHexBytes moves this past the continuation lines it takes, so after a value has been read,
  // next - 1 is that value's last line.
  size_t next = 0;  // index of the next line
  std::string* error;
};

bool Fail(Reader* reader, size_t lineIndex, const std::string& message) {
  *reader->error = "line " + std::to_string(lineIndex + 1) + ": " + message;
  return false;
}

// Takes one UTF-16 unit, not a code point: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC. Each half
// of a surrogate pair becomes three bytes of its own, which Encoded turns back into the same unit.
void AppendUtf8(std::string* out, unsigned unit) {
  if (unit < 0x80) {
    out->push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

bool IsUtf16(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
         static_cast<uint8_t>(bytes[1]) == 0xFE;
}

// Where each line starts: after the byte order mark, and after each LF (in
// UTF-16LE the unit 0x000A).
void FindLines(RegFile* file) {
  // The list must come in empty and gets at least one entry. "a\nb\n" gives 0, 2 and 4: a closing
  // LF is followed by a last, empty line, so the last line never has a line end. Applied counts on
  // that.
  const std::string& bytes = file->bytes;
  size_t start = file->utf16 ? 2 : 0;
  file->lineStarts.push_back(start);
  if (file->utf16) {
    // Steps by whole units, so that 0x0A as the high byte of one unit and 0x00 as the low byte of
    // the next are not taken for an LF.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == '\n' && bytes[i + 1] == '\0') file->lineStarts.push_back(i + 2);
    }
    return;
  }
  const char* data = bytes.data();
  for (const char* lf = static_cast<const char*>(memchr(data + start, '\n', bytes.size() - start));
       lf; lf = static_cast<const char*>(memchr(lf + 1, '\n', bytes.size() - (lf + 1 - data)))) {
    file->lineStarts.push_back(static_cast<size_t>(lf + 1 - data));
  }
}

// The end takes in the line's own LF, so the ranges of neighbouring lines meet without a gap and
// can be copied as one block.
size_t LineEnd(const RegFile& file, size_t line) {
  return line + 1 < file.lineStarts.size() ? file.lineStarts[line + 1] : file.bytes.size();
}

// A line as 8-bit text without its line end: UTF-16LE becomes UTF-8, a
// UTF-8 byte order mark goes.
std::string LineText(const RegFile& file, size_t line) {
  size_t begin = file.lineStarts[line], end = LineEnd(file, line);
  std::string text;
  if (file.utf16) {
    for (size_t i = begin; i + 1 < end; i += 2) {
      AppendUtf8(&text, static_cast<uint8_t>(file.bytes[i]) |
                            (static_cast<uint8_t>(file.bytes[i + 1]) << 8));
    }
  } else {
    // The mark stays in the file's bytes and is left out only of the text that gets parsed.
    if (line == 0 && file.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) begin = 3;
    text.assign(file.bytes, begin, end - begin);
  }
  // The LF has to go first: only then is the CR of a CRLF the last character.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// The first line's end, or what regedit writes when no line has ended.
std::string FirstLineEnd(const RegFile& file) {
  if (file.lineStarts.size() < 2) return file.utf16 ? "\r\n" : "\n";
  size_t lf = file.lineStarts[1] - (file.utf16 ? 2 : 1);
  size_t step = file.utf16 ? 2 : 1;
  // The first test keeps an empty first line from looking at bytes in front of it, such as the
  // byte order mark.
  bool cr = lf >= file.lineStarts[0] + step && file.bytes[lf - step] == '\r' &&
            (!file.utf16 || file.bytes[lf - 1] == '\0');
  return cr ? "\r\n" : "\n";
}

// 8-bit text as the file holds it: the file's line ends for LF, and in a
// UTF-16LE file each UTF-8 sequence as its units (a byte of no sequence as
// the unit of its value, as LineText's decoding gives it back).
std::string Encoded(const RegFile& file, const std::string& text) {
  std::string ended;
  for (char c : text) {
    // Line ends are put in while the text is still 8-bit, so that CR and LF become units below
    // like other characters.
    if (c == '\n') {
      ended += file.lineEnd;
    } else {
      ended.push_back(c);
    }
  }
  if (!file.utf16) return ended;
  std::string out;
  auto unit = [&out](unsigned u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  // Checks the bound as well, so a sequence cut off by the end of the text falls through to the
  // single-byte case.
  auto follows = [&ended](size_t i) {
    return i < ended.size() && (static_cast<uint8_t>(ended[i]) & 0xC0) == 0x80;
  };
  for (size_t i = 0; i < ended.size();) {
    unsigned c = static_cast<uint8_t>(ended[i]);
    auto low = [&ended, i](size_t k) { return static_cast<uint8_t>(ended[i + k]) & 0x3Fu; };
    if ((c & 0xE0) == 0xC0 && follows(i + 1)) {
      // C3 A9 gives (3 << 6) | 0x29 = 0xE9, stored as the bytes E9 00.
      unit(((c & 0x1F) << 6) | low(1));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && follows(i + 1) && follows(i + 2)) {
      unit(((c & 0x0F) << 12) | (low(1) << 6) | low(2));
      i += 3;
    } else if ((c & 0xF8) == 0xF0 && follows(i + 1) && follows(i + 2) && follows(i + 3)) {
      // A code point above 0xFFFF takes a surrogate pair: F0 9F 98 80 is 0x1F600, less 0x10000
      // leaves 0xF600, which gives 0xD83D and 0xDE00.
      unsigned point = ((c & 0x07) << 18) | (low(1) << 12) | (low(2) << 6) | low(3);
      point -= 0x10000;
      unit(0xD800 | (point >> 10));
      unit(0xDC00 | (point & 0x3FF));
      i += 4;
    } else {
      unit(c);
      i += 1;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at text[*at] == '"', with \\ and \" escapes.
bool ReadQuotedText(const std::string& text, size_t* at, std::string* out) {
  // A backslash takes the next character as it stands, whichever it is. On success *at is just
  // past the closing quote; without one the result is false and *at is unchanged, though *out may
  // already hold text.
  for (size_t i = *at + 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out->push_back(text[++i]);
    } else if (text[i] == '"') {
      *at = i + 1;
      return true;
    } else {
      out->push_back(text[i]);
    }
  }
  return false;
}

bool ReadSection(Reader* reader, size_t index, const std::string& line, std::string* path) {
  if (line.back() != ']') return Fail(reader, index, "a key line must end with ]");
  std::string name = line.substr(1, line.size() - 2);
  if (!name.empty() && name[0] == '-') return Fail(reader, index, "deleting keys is not supported");
  size_t rootLength = strlen(kRoot);
  // For a name shorter than the root the search gives npos, so onlyRoot also keeps
  // name[rootLength] from being read past the end. The root followed by nothing but backslashes is
  // refused too.
  bool onlyRoot = name.find_first_not_of('\\', rootLength) == std::string::npos;
  if (!StartsWithNoCase(name, kRoot) || onlyRoot || name[rootLength] != '\\') {
    return Fail(reader, index, "keys must be below HKEY_CURRENT_USER");
  }
  *path = name.substr(rootLength + 1);
  return true;
}

// Comma-separated hex bytes; a closing backslash continues on the next line.
bool ReadHexBytes(Reader* reader, size_t index, std::string data, std::vector<uint8_t>* out) {
  // Each turn reads one line of the value. No digits at all make a value of no bytes, and a comma
  // may close a line, as it does before a continuation.
  while (true) {
    data = Trimmed(data);
    bool more = !data.empty() && data.back() == '\\';
    if (more) data.pop_back();
    size_t i = 0;
    while (i < data.size()) {
      while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
      if (i >= data.size()) break;
      int hi = HexDigit(data[i]);
      // A single digit is a byte too: "a,1f" gives 0A 1F.
      int lo = i + 1 < data.size() ? HexDigit(data[i + 1]) : -1;
      if (hi < 0) return Fail(reader, index, "a hex byte expected");
      if (lo >= 0) {
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
      } else {
        out->push_back(static_cast<uint8_t>(hi));
        i += 1;
      }
      while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
      if (i < data.size() && data[i] != ',')
        return Fail(reader, index, "a comma expected between hex bytes");
      ++i;
    }
    if (!more) return true;
    // A backslash promises more data, so a blank line or the end of the file is an error, reported
    // at the line with the backslash.
    if (reader->next >= reader->lines.size() || Trimmed(reader->lines[reader->next]).empty()) {
      return Fail(reader, index, "the hex data runs past the end");
    }
    index = reader->next;
    data = reader->lines[reader->next++];
  }
}

bool ReadDword(Reader* reader, size_t index, const std::string& digits, RegistryValue* value) {
  std::string d = Trimmed(digits);
  // The limit of eight digits keeps v within its 32 bits.
  if (d.empty() || d.size() > 8) return Fail(reader, index, "a dword takes 1 to 8 hex digits");
  uint32_t v = 0;
  for (char c : d) {
    int h = HexDigit(c);
    if (h < 0) return Fail(reader, index, "a dword takes 1 to 8 hex digits");
    v = v * 16 + static_cast<uint32_t>(h);
  }
  value->type = kRegDword;
  // Low byte first, as REG_DWORD data is laid out: "1a" gives 1A 00 00 00.
  for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return true;
}

bool ReadHexType(Reader* reader, size_t index, const std::string& data, size_t* at,
                 uint32_t* type) {
  // On entry *at is just past "hex(". For "hex(2):" that is 4, close is 5, the type is 2 and *at
  // ends at 7, where the bytes start.
  size_t close = data.find("):", *at);
  if (close == std::string::npos || close == *at) return Fail(reader, index, "hex(N): expected");
  uint32_t t = 0;
  for (size_t i = *at; i < close; ++i) {
    int h = HexDigit(data[i]);
    // Above 0xFFFFFFF the top four bits are in use, and the multiplication by 16 would push them
    // out.
    if (h < 0 || t > 0xFFFFFFF) return Fail(reader, index, "hex(N): expected");
    t = t * 16 + static_cast<uint32_t>(h);
  }
  *type = t;
  *at = close + 2;
  return true;
}

bool ReadData(Reader* reader, size_t index, const std::string& data, RegistryValue* value) {
  if (!data.empty() && data[0] == '"') {
    size_t at = 0;
    std::string text;
    if (!ReadQuotedText(data, &at, &text) || !Trimmed(data.substr(at)).empty()) {
      return Fail(reader, index, "a string value must be one quoted text");
    }
    value->type = kRegString;
    value->data.assign(text.begin(), text.end());
    // The closing NUL is not in the file but belongs to the data: "A" gives 41 00. AppendValue
    // takes it off again.
    value->data.push_back(0);
    return true;
  }
  if (data == "-") return Fail(reader, index, "deleting values is not supported");
  if (StartsWithNoCase(data, "dword:")) return ReadDword(reader, index, data.substr(6), value);
  if (StartsWithNoCase(data, "hex:")) {
    value->type = kRegBinary;
    return ReadHexBytes(reader, index, data.substr(4), &value->data);
  }
  if (StartsWithNoCase(data, "hex(")) {
    size_t at = 4;
    if (!ReadHexType(reader, index, data, &at, &value->type)) return false;
    return ReadHexBytes(reader, index, data.substr(at), &value->data);
  }
  return Fail(reader, index, "unknown kind of value");
}

bool ReadValue(Reader* reader, size_t index, const std::string& line, RegistryValue* value) {
  size_t at = 0;
  // The caller has seen that the line starts with @ or a quote. @ stands for the value without a
  // name, so the name stays empty, and AppendValue writes an empty name as @ again.
  if (line[0] == '@') {
    at = 1;
  } else if (!ReadQuotedText(line, &at, &value->name)) {
    return Fail(reader, index, "the value name has no closing quote");
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at >= line.size() || line[at] != '=')
    return Fail(reader, index, "= expected after the value name");
  return ReadData(reader, index, Trimmed(line.substr(at + 1)), value);
}

// The header after any blank lines; *found is false for a file of blank
// lines only.
bool ReadHeader(Reader* reader, bool* found) {
  while (reader->next < reader->lines.size() && Trimmed(reader->lines[reader->next]).empty()) {
    ++reader->next;
  }
  *found = reader->next < reader->lines.size();
  // Not an error: hasHeader stays false, and UpdatedRegFile then writes such a file whole.
  if (!*found) return true;  // an empty file
  std::string header = Trimmed(reader->lines[reader->next]);
  if (header != kHeader && header != kOldHeader) {
    return Fail(reader, reader->next,
                std::string("not a registry file: \"") + kHeader + "\" expected");
  }
  ++reader->next;
  return true;
}

// Escapes the two characters ReadQuotedText treats specially; a bare quote would end the text
// early, and a bare backslash would be lost.
std::string EscapedName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void AppendHex(std::string* out, size_t column, const std::vector<uint8_t>& data) {
  // The column starts as the width of name and kind. After "ab"=hex: with its 9 columns the break
  // comes after 23 bytes (9 + 69 = 78); a continued line starts at 2 and takes 25 (2 + 75 = 77).
  for (size_t i = 0; i < data.size(); ++i) {
    AppendHexByte(out, data[i]);
    // No comma or break after the last byte: a backslash there would make ReadHexBytes expect
    // another line.
    if (i + 1 == data.size()) break;
    out->push_back(',');
    column += 3;
    if (column >= kHexBreakColumn) {
      out->append("\\\n  ");
      column = 2;
    }
  }
}

// A REG_SZ that reads back the same as a quoted text.
bool PlainString(const RegistryValue& value) {
  // Reading adds exactly one NUL, so the data must end in one and hold none before it. 41 00 is
  // plain; 41 alone or 41 00 00 goes out as hex(1):.
  if (value.type != kRegString || value.data.empty() || value.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < value.data.size(); ++i) {
    if (value.data[i] < 0x20 || value.data[i] == 0x7F) return false;
  }
  return true;
}

void AppendValue(std::string* out, const RegistryValue& value) {
  std::string head = value.name.empty() ? "@=" : "\"" + EscapedName(value.name) + "\"=";
  // A REG_DWORD of another size has no dword: form and goes out as hex(4):. The four bytes are
  // printed last to first, because the lowest is stored first.
  if (value.type == kRegDword && value.data.size() == 4) {
    char text[16];
    snprintf(text, sizeof(text), "dword:%02x%02x%02x%02x", value.data[3], value.data[2],
             value.data[1], value.data[0]);
    *out += head + text + "\n";
  } else if (PlainString(value)) {
    std::string text(value.data.begin(), value.data.end() - 1);
    *out += head + "\"" + EscapedName(text) + "\"\n";
  } else {
    char kind[24];
    if (value.type == kRegBinary) {
      snprintf(kind, sizeof(kind), "hex:");
    } else {
      snprintf(kind, sizeof(kind), "hex(%x):", value.type);
    }
    head += kind;
    *out += head;
    AppendHex(out, head.size(), value.data);
    *out += "\n";
  }
}

// A key's section: its name, its values by name, a blank line.
void AppendKey(std::string* out, const RegistryKey& key) {
  *out += std::string("[") + kRoot + "\\" + key.path + "]\n";
  // Sorting pointers leaves the key as it is and copies no value data.
  std::vector<const RegistryValue*> values;
  for (const RegistryValue& value : key.values) values.push_back(&value);
  std::stable_sort(values.begin(), values.end(),
                   [](const RegistryValue* a, const RegistryValue* b) {
                     return LowerText(a->name) < LowerText(b->name);
                   });
  for (const RegistryValue* value : values) AppendValue(out, *value);
  *out += "\n";
}

// What a file needs to hold the values of an image: values written anew in
// place of their lines, new values after a line, new keys at the end (8-bit
// text with LF line ends, encoded as the file is when applied).
struct Edits {
  struct Replacement {
    // First and last line index, both included, so a wrapped hex value is replaced as a whole.
    RegFile::Lines lines;
    std::string text;
  };
  struct Insertion {
    // Index of the line the text follows; several insertions may name the same line.
    size_t after;
    std::string text;
  };
  std::vector<Replacement> replaced;
  std::vector<Insertion> inserted;
  std::string appended;
};

// Names are not compared, so a spelling that differs only in case causes no rewrite.
bool SameValue(const RegistryValue& a, const RegistryValue& b) {
  return a.type == b.type && a.data == b.data;
}

Edits EditsFor(const RegFile& file, const RegistryImage& now) {
  Edits edits;
  // Walks the new image alone: lines of keys or values that it lacks stay in the file as they are.
  for (const RegistryKey& key : now.keys) {
    const RegistryKey* known = FindKey(file.image, key.path);
    if (!known) {
      if (!key.values.empty()) AppendKey(&edits.appended, key);
      continue;
    }
    // The position in the image is also the position in keyLast and valueLines, which ParseRegFile
    // fills in step. Sorting the file's image would break this.
    size_t k = static_cast<size_t>(known - file.image.keys.data());
    for (const RegistryValue& value : key.values) {
      const RegistryValue* was = FindValue(*known, value.name);
      if (was && SameValue(*was, value)) continue;
      std::string text;
      AppendValue(&text, value);
      if (was) {
        size_t v = static_cast<size_t>(was - known->values.data());
        edits.replaced.push_back({file.valueLines[k][v], text});
      } else {
        edits.inserted.push_back({file.keyLast[k], text});
      }
    }
  }
  return edits;
}

// The file's bytes with the edits made: every line no edit touches copied
// as it is.
std::string Applied(const RegFile& file, Edits* edits) {
  // The loop below passes over the file once with one cursor for each list, so both must be in
  // line order. The stable sort keeps new values for the same line in the order EditsFor met them.
  std::sort(edits->replaced.begin(), edits->replaced.end(),
            [](const Edits::Replacement& a, const Edits::Replacement& b) {
              return a.lines.first < b.lines.first;
            });
  std::stable_sort(edits->inserted.begin(), edits->inserted.end(),
                   [](const Edits::Insertion& a, const Edits::Insertion& b) {
                     return a.after < b.after;
                   });
  const std::string& bytes = file.bytes;
  size_t lineCount = file.lineStarts.size();
  std::string out;
  out.reserve(bytes.size() + edits->appended.size() * (file.utf16 ? 2 : 1) + 4096);
  size_t copied = 0;  // bytes of the file in `out` so far
  // end must not lie before copied, or the unsigned difference would wrap; going through the edits
  // in line order ensures it.
  auto copyTo = [&](size_t end) {
    out.append(bytes, copied, end - copied);
    copied = end;
  };
  size_t r = 0, n = 0;
  for (size_t i = 0; i < lineCount; ++i) {
    if (r < edits->replaced.size() && edits->replaced[r].lines.first == i) {
      copyTo(file.lineStarts[i]);
      size_t last = edits->replaced[r].lines.last;
      std::string text = edits->replaced[r].text;
      if (last + 1 == lineCount) text.pop_back();  // the file's last line has no line end
      out += Encoded(file, text);
      // Steps over the old lines without copying them. Moving i to the last of them lets an
      // insertion after this value still match below.
      copied = LineEnd(file, last);
      i = last;
      ++r;
    }
    for (; n < edits->inserted.size() && edits->inserted[n].after == i; ++n) {
      copyTo(LineEnd(file, i));
      if (i + 1 == lineCount) out += Encoded(file, "\n");
      out += Encoded(file, edits->inserted[n].text);
    }
  }
  copyTo(bytes.size());
  if (!edits->appended.empty()) {
    // New keys after a blank line, as regedit parts its keys.
    std::string blank = Encoded(file, "\n");
    auto endsWith = [&out](const std::string& tail) {
      return out.size() >= tail.size() &&
             out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
    };
    // First ends a last line that has no line end, then adds the blank line. Text ending in one
    // line end gets one more; text already ending in a blank line gets none.
    if (!endsWith(blank)) out += blank;
    if (!endsWith(blank + blank)) out += blank;
    out += Encoded(file, edits->appended);
  }
  return out;
}

}  // namespace

// Builds a local RegFile and hands it over only at the end, so a failure leaves *file as it was.
// Besides the image it notes which lines hold each value, for UpdatedRegFile.
bool ParseRegFile(const std::string& bytes, RegFile* file, std::string* error) {
  RegFile read;
  read.bytes = bytes;
  read.utf16 = IsUtf16(bytes);
  FindLines(&read);
  read.lineEnd = FirstLineEnd(read);
  Reader reader;
  reader.lines.reserve(read.lineStarts.size());
  for (size_t i = 0; i < read.lineStarts.size(); ++i) reader.lines.push_back(LineText(read, i));
  reader.error = error;
  if (!ReadHeader(&reader, &read.hasHeader)) return false;
  std::string path;
  size_t key = 0;
  bool inKey = false;
  while (reader.next < reader.lines.size()) {
    size_t index = reader.next++;
    std::string line = Trimmed(reader.lines[index]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (!ReadSection(&reader, index, line, &path)) return false;
      // Kept as an index, since creating a key may move the vector and with it the address.
      key = static_cast<size_t>(FindKey(&read.image, path, true) - read.image.keys.data());
      // A new key goes to the end, so its index equals the size of keyLast. A key named again has
      // a smaller index, and its later section counts as the place for new values.
      if (key == read.keyLast.size()) {
        read.keyLast.push_back(index);
        read.valueLines.emplace_back();
      }
      read.keyLast[key] = index;
      inKey = true;
    } else if (line[0] == '"' || line[0] == '@') {
      if (!inKey) return Fail(&reader, index, "a value before the first key");
      RegistryValue value{std::string(), kRegBinary, {}};
      if (!ReadValue(&reader, index, line, &value)) return false;
      size_t at = PutKeyValue(&read.image.keys[key], value);
      RegFile::Lines lines{index, reader.next - 1};
      std::vector<RegFile::Lines>& values = read.valueLines[key];
      if (at == values.size()) {
        values.push_back(lines);
      } else {
        // The later of two values with the same name wins in the image, so its lines are the ones
        // to replace.
        values[at] = lines;
      }
      read.keyLast[key] = lines.last;
    } else {
      return Fail(&reader, index, "not a key or value line");
    }
  }
  *file = std::move(read);
  return true;
}

bool ParseRegFile(const std::string& bytes, RegistryImage* image, std::string* error) {
  RegFile file;
  if (!ParseRegFile(bytes, &file, error)) return false;
  *image = std::move(file.image);
  return true;
}

// Sorts a copy, so the caller's image keeps its order. Keys without values are written too, as a
// bare section.
std::string FormatRegFile(const RegistryImage& image) {
  RegistryImage sorted = image;
  SortImage(&sorted);
  std::string out = std::string(kHeader) + "\n\n";
  for (const RegistryKey& key : sorted.keys) AppendKey(&out, key);
  return out;
}

// False means the file need not be written, and *out is then left alone.
bool UpdatedRegFile(const RegFile& file, const RegistryImage& now, std::string* out) {
  bool anyValue = false;
  for (const RegistryKey& key : now.keys) anyValue = anyValue || !key.values.empty();
  // Without a header there are no lines worth keeping, so the text is made anew, but only if a key
  // holds a value.
  if (!file.hasHeader) {
    if (!anyValue) return false;
    *out = FormatRegFile(now);
    return true;
  }
  Edits edits = EditsFor(file, now);
  if (edits.replaced.empty() && edits.inserted.empty() && edits.appended.empty()) return false;
  *out = Applied(file, &edits);
  return true;
}
