// RscAdr, RMGetValue and RMSetValue, the `registry` and `hostkey` lines,
// and the key and value matching that every store shares.
#include "host/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/session_error.h"
#include "host/transcript.h"
#include "shell/host.h"

namespace {

// The one resource id that RscAdr answers with the host key; other ids get the empty text, not
// null.
constexpr int32_t kHostKeyResource = 3053;
const char kDefaultHostKey[] = "Software\\Sketchra";
// RMSetValue refuses to store more than this in one value.
constexpr uint32_t kMaxValueBytes = 1 << 20;
constexpr int32_t kErrorSuccess = 0;
constexpr int32_t kErrorFileNotFound = 2;

// RscAdr hands out a pointer into this string, so the pointer holds only until a hostkey line or
// ResetRegistry assigns the string anew.
std::string hostKey = kDefaultHostKey;
const char kEmptyResource[] = "";

// Folds A to Z alone and asks no locale, so bytes from 0x80 up must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = Lower(c);
  return out;
}

// "A\B\\" gives "A\B"; a path of backslashes alone gives the empty path.
std::string WithoutClosingBackslashes(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && path[n - 1] == '\\') --n;
  return path.substr(0, n);
}

std::string HexText(const std::vector<uint8_t>& data) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * data.size());
  for (uint8_t b : data) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Relies on SessionError not returning: the request is read right after its null check, and the
// callers use path and name without checking again.
void CheckRequest(const char* service, const RegValueRequest* request) {
  if (!request) SessionError(std::string(service) + " without a request");
  if (request->rootKey != kHkeyCurrentUser) {
    char text[96];
    snprintf(text, sizeof(text), "%s with root key 0x%08X instead of HKEY_CURRENT_USER", service,
             request->rootKey);
    SessionError(text);
  }
  if (!request->keyPath || !request->valueName) {
    SessionError(std::string(service) + " without a key path or value name");
  }
}

}  // namespace

bool SameKeyPath(const std::string& a, const std::string& b) {
  return Folded(WithoutClosingBackslashes(a)) == Folded(WithoutClosingBackslashes(b));
}

bool SameValueName(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

// The pointer goes into the keys vector, so a later call that creates a key may move the keys and
// leave it dangling.
RegistryKey* FindKey(RegistryImage* image, const std::string& path, bool create) {
  for (RegistryKey& key : image->keys) {
    if (SameKeyPath(key.path, path)) return &key;
  }
  if (!create) return nullptr;
  image->keys.push_back(RegistryKey{WithoutClosingBackslashes(path), {}});
  return &image->keys.back();
}

RegistryValue* FindValue(RegistryKey* key, const std::string& name) {
  for (RegistryValue& value : key->values) {
    if (SameValueName(value.name, name)) return &value;
  }
  return nullptr;
}

void PutValue(RegistryImage* image, const std::string& path, const RegistryValue& value) {
  RegistryKey* key = FindKey(image, path, true);
  RegistryValue* old = FindValue(key, value.name);
  if (old) {
    // The stored name keeps its first spelling; only type and data change.
    old->type = value.type;
    old->data = value.data;
  } else {
    key->values.push_back(value);
  }
}

void SortImage(RegistryImage* image) {
  // Comparing folded paths puts "alpha" before "Zoom", which plain byte order would not.
  std::stable_sort(
      image->keys.begin(), image->keys.end(),
      [](const RegistryKey& a, const RegistryKey& b) { return Folded(a.path) < Folded(b.path); });
  for (RegistryKey& key : image->keys) {
    std::stable_sort(key.values.begin(), key.values.end(),
                     [](const RegistryValue& a, const RegistryValue& b) {
                       return Folded(a.name) < Folded(b.name);
                     });
  }
}

XPHOST const char* XPCALL RscAdr(int32_t id) {
  return id == kHostKeyResource ? hostKey.c_str() : kEmptyResource;
}

XPHOST int32_t XPCALL RMGetValue(RegValueRequest* request) {
  CheckRequest("RMGetValue", request);
  RegistryValue value;
  // A missing value returns before the data area is looked at, so the caller's bytes stay as they
  // were.
  if (!StoreGet(request->keyPath, request->valueName, &value)) return kErrorFileNotFound;
  // Keeps the copy within the caller's room: 10 stored bytes with a capacity of 4 copy 4, and the
  // result is still success.
  size_t n = std::min<size_t>(value.data.size(), request->capacity);
  if (n > 0) {
    if (!request->data) SessionError("RMGetValue without a data area");
    memcpy(request->data, value.data.data(), n);
  }
  return kErrorSuccess;
}

XPHOST int32_t XPCALL RMSetValue(RegValueRequest* request) {
  CheckRequest("RMSetValue", request);
  uint32_t n = request->writeLength;
  // Both limits are checked before a byte is read, since capacity is what the record can hold.
  if (n > request->capacity || n > kMaxValueBytes) {
    SessionError("RMSetValue writes " + std::to_string(n) + " bytes from a record of " +
                 std::to_string(request->capacity));
  }
  if (n > 0 && !request->data) SessionError("RMSetValue without a data area");
  const uint8_t* data = static_cast<const uint8_t*>(request->data);
  // With nothing to write, data may be null, so the empty vector is made without it and the value
  // is stored with no data.
  RegistryValue value{request->valueName, request->regType,
                      n ? std::vector<uint8_t>(data, data + n) : std::vector<uint8_t>()};
  StoreSet(request->keyPath, value);
  return kErrorSuccess;
}

bool RunRegistryLine(const SessionLine& line) {
  if (line.words.size() != 1) return false;
  // Sorts its own copy, so the printed order does not depend on when values were stored. Keys
  // without values print nothing.
  RegistryImage image = StoreSnapshot();
  SortImage(&image);
  for (const RegistryKey& key : image.keys) {
    std::string path = Quote(key.path + "\\");
    for (const RegistryValue& value : key.values) {
      Say("value " + path + " " + Quote(value.name) + " " + std::to_string(value.data.size()) +
          " " + HexText(value.data));
    }
  }
  return true;
}

bool RunHostkeyLine(const SessionLine& line) {
  if (line.words.size() < 2) return false;
  hostKey = RestOfLine(line, 1);
  return true;
}

void ResetRegistry() {
  StoreClear();
  hostKey = kDefaultHostKey;
}

bool LoadRegistryFile(const std::string& path, std::string* error) {
  // Binary mode hands CRLF and UTF-16LE bytes to ParseRegFile unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;  // nothing stored yet
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RegistryImage image;
  // The store is touched only once the whole file has parsed; a bad line leaves it as it was.
  if (!ParseRegFile(bytes, &image, error)) return false;
  StoreImport(image);
  return true;
}

bool SaveRegistryFile(const std::string& path, std::string* error) {
  RegistryImage image = StoreSnapshot();
  std::string text = FormatRegFile(image);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Tested after the close, which flushes the buffer, so a failed open, write or flush is caught
  // here.
  if (!out) {
    *error = "cannot write the registry file";
    return false;
  }
  return true;
}
