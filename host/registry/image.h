// The registry's key image: keys by path, values by name, as the .reg file
// and the stores hold them. Each key and value is found through an index,
// so that an image of any size is built and searched in linear time; change
// keys and values through these functions (SortImage indexes anew).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct RegistryValue {
  std::string name;
  uint32_t type;  // 3 REG_BINARY, 4 REG_DWORD, 1 REG_SZ, ...
  std::vector<uint8_t> data;
};

struct RegistryKey {
  std::string path;  // below HKEY_CURRENT_USER, no closing backslash
  std::vector<RegistryValue> values;
  // Where each value stands in `values`, by its name in lower case.
  std::unordered_map<std::string, size_t> valueIndex;
};

struct RegistryImage {
  std::vector<RegistryKey> keys;
  // Where each key stands in `keys`, by its path as SameKeyPath compares.
  std::unordered_map<std::string, size_t> keyIndex;
};

// Key paths match without regard to case or closing backslashes; value
// names without regard to case.
bool SameKeyPath(const std::string& a, const std::string& b);
bool SameValueName(const std::string& a, const std::string& b);
// The key, created when missing (the path kept as first given).
RegistryKey* FindKey(RegistryImage* image, const std::string& path, bool create);
const RegistryKey* FindKey(const RegistryImage& image, const std::string& path);
RegistryValue* FindValue(RegistryKey* key, const std::string& name);
const RegistryValue* FindValue(const RegistryKey& key, const std::string& name);
// Stores the value in the key, in place of one of the same name; where it
// stands in the key's values.
size_t PutKeyValue(RegistryKey* key, const RegistryValue& value);
void PutValue(RegistryImage* image, const std::string& path, const RegistryValue& value);
// The key without values.
void ClearValues(RegistryKey* key);
// Keys by path, values by name, both without regard to case.
void SortImage(RegistryImage* image);
