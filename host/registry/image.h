// The registry's key image: keys by path, values by name, as the .reg file
// and the stores hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
