// The host's registry: values by key path and name, what RMGetValue and
// RMSetValue reach, and the .reg file a run starts from and leaves behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session_words.h"

struct RegistryValue {
  std::string name;
  uint32_t type;  // 3 REG_BINARY, 4 REG_DWORD, 1 REG_SZ, ...
  std::vector<uint8_t> data;
};

struct RegistryKey {
  std::string path;  // below HKEY_CURRENT_USER, no closing backslash
  std::vector<RegistryValue> values;
};

struct RegistryImage {
  std::vector<RegistryKey> keys;
};

// Key paths match without regard to case or closing backslashes; value
// names without regard to case.
bool SameKeyPath(const std::string& a, const std::string& b);
bool SameValueName(const std::string& a, const std::string& b);
// The key, created when missing (the path kept as first given).
RegistryKey* FindKey(RegistryImage* image, const std::string& path, bool create);
RegistryValue* FindValue(RegistryKey* key, const std::string& name);
void PutValue(RegistryImage* image, const std::string& path, const RegistryValue& value);
// Keys by path, values by name, both without regard to case.
void SortImage(RegistryImage* image);

// The regedit export format. Reading takes CRLF or LF, UTF-16LE with its
// byte order mark or 8-bit text, hex:, hex(N):, dword: and string values;
// false with "line N: ..." for anything else.
bool ParseRegFile(const std::string& bytes, RegistryImage* image, std::string* error);
// Sorted, LF line ends, hex lines wrapped as regedit wraps them.
std::string FormatRegFile(const RegistryImage& image);

// The store behind RMGetValue and RMSetValue: an image in memory on Linux,
// the real registry on Windows (where the image holds the keys it knows).
bool StoreGet(const std::string& path, const std::string& name, RegistryValue* value);
void StoreSet(const std::string& path, const RegistryValue& value);
void StoreImport(const RegistryImage& image);
RegistryImage StoreSnapshot();
void StoreClear();

// `--registry FILE`: read at start (a missing file is an empty registry),
// written back at exit. False with a message.
bool LoadRegistryFile(const std::string& path, std::string* error);
bool SaveRegistryFile(const std::string& path, std::string* error);
// Empty registry and the default host key.
void ResetRegistry();

bool RunRegistryLine(const SessionLine& line);
bool RunHostkeyLine(const SessionLine& line);
