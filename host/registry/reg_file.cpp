// The regedit export format, read and written. Every value of the file is
// below HKEY_CURRENT_USER, the only root the host gives the module.
#include <cstdio>
#include <cstring>

#include "host/base/text.h"
#include "host/registry/registry.h"

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kOldHeader[] = "REGEDIT4";
const char kRoot[] = "HKEY_CURRENT_USER";
constexpr uint32_t kRegString = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
// regedit breaks a hex line once it has reached this column.
constexpr size_t kHexBreakColumn = 77;

struct Reader {
  std::vector<std::string> lines;
  size_t next = 0;  // index of the next line
  std::string* error;
};

bool Fail(Reader* reader, size_t lineIndex, const std::string& message) {
  *reader->error = "line " + std::to_string(lineIndex + 1) + ": " + message;
  return false;
}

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

// UTF-16LE with its byte order mark becomes 8-bit text; a UTF-8 mark goes.
std::string Decoded(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    std::string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      AppendUtf8(&out, static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return out;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  return bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at text[*at] == '"', with \\ and \" escapes.
bool ReadQuotedText(const std::string& text, size_t* at, std::string* out) {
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
  bool onlyRoot = name.find_first_not_of('\\', rootLength) == std::string::npos;
  if (!StartsWithNoCase(name, kRoot) || onlyRoot || name[rootLength] != '\\') {
    return Fail(reader, index, "keys must be below HKEY_CURRENT_USER");
  }
  *path = name.substr(rootLength + 1);
  return true;
}

// Comma-separated hex bytes; a closing backslash continues on the next line.
bool ReadHexBytes(Reader* reader, size_t index, std::string data, std::vector<uint8_t>* out) {
  while (true) {
    data = Trimmed(data);
    bool more = !data.empty() && data.back() == '\\';
    if (more) data.pop_back();
    size_t i = 0;
    while (i < data.size()) {
      while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
      if (i >= data.size()) break;
      int hi = HexDigit(data[i]);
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
    if (reader->next >= reader->lines.size() || Trimmed(reader->lines[reader->next]).empty()) {
      return Fail(reader, index, "the hex data runs past the end");
    }
    index = reader->next;
    data = reader->lines[reader->next++];
  }
}

bool ReadDword(Reader* reader, size_t index, const std::string& digits, RegistryValue* value) {
  std::string d = Trimmed(digits);
  if (d.empty() || d.size() > 8) return Fail(reader, index, "a dword takes 1 to 8 hex digits");
  uint32_t v = 0;
  for (char c : d) {
    int h = HexDigit(c);
    if (h < 0) return Fail(reader, index, "a dword takes 1 to 8 hex digits");
    v = v * 16 + static_cast<uint32_t>(h);
  }
  value->type = kRegDword;
  for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return true;
}

bool ReadHexType(Reader* reader, size_t index, const std::string& data, size_t* at,
                 uint32_t* type) {
  size_t close = data.find("):", *at);
  if (close == std::string::npos || close == *at) return Fail(reader, index, "hex(N): expected");
  uint32_t t = 0;
  for (size_t i = *at; i < close; ++i) {
    int h = HexDigit(data[i]);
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

bool ReadHeader(Reader* reader) {
  while (reader->next < reader->lines.size() && Trimmed(reader->lines[reader->next]).empty()) {
    ++reader->next;
  }
  if (reader->next >= reader->lines.size()) return true;  // an empty file
  std::string header = Trimmed(reader->lines[reader->next]);
  if (header != kHeader && header != kOldHeader) {
    return Fail(reader, reader->next,
                std::string("not a registry file: \"") + kHeader + "\" expected");
  }
  ++reader->next;
  return true;
}

std::string EscapedName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void AppendHex(std::string* out, size_t column, const std::vector<uint8_t>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    AppendHexByte(out, data[i]);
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
  if (value.type != kRegString || value.data.empty() || value.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < value.data.size(); ++i) {
    if (value.data[i] < 0x20 || value.data[i] == 0x7F) return false;
  }
  return true;
}

void AppendValue(std::string* out, const RegistryValue& value) {
  std::string head = value.name.empty() ? "@=" : "\"" + EscapedName(value.name) + "\"=";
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

}  // namespace

bool ParseRegFile(const std::string& bytes, RegistryImage* image, std::string* error) {
  Reader reader;
  reader.lines = SplitLines(Decoded(bytes));
  reader.error = error;
  if (!ReadHeader(&reader)) return false;
  RegistryImage read;
  std::string path;
  bool inKey = false;
  while (reader.next < reader.lines.size()) {
    size_t index = reader.next++;
    std::string line = Trimmed(reader.lines[index]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (!ReadSection(&reader, index, line, &path)) return false;
      FindKey(&read, path, true);
      inKey = true;
    } else if (line[0] == '"' || line[0] == '@') {
      if (!inKey) return Fail(&reader, index, "a value before the first key");
      RegistryValue value{std::string(), kRegBinary, {}};
      if (!ReadValue(&reader, index, line, &value)) return false;
      PutValue(&read, path, value);
    } else {
      return Fail(&reader, index, "not a key or value line");
    }
  }
  *image = read;
  return true;
}

std::string FormatRegFile(const RegistryImage& image) {
  RegistryImage sorted = image;
  SortImage(&sorted);
  std::string out = std::string(kHeader) + "\n\n";
  for (const RegistryKey& key : sorted.keys) {
    out += std::string("[") + kRoot + "\\" + key.path + "]\n";
    for (const RegistryValue& value : key.values) AppendValue(&out, value);
    out += "\n";
  }
  return out;
}
