// The Windows runner keeps the values in the real registry below
// HKEY_CURRENT_USER. It remembers the keys it has seen (from the .reg file
// and from RMSetValue), so that `registry` and the file written back at
// exit show those keys' values as the registry holds them.
#include <windows.h>

#include "host/registry/registry.h"

namespace {

// The key paths the run knows; their values stay in the registry.
RegistryImage known;

constexpr DWORD kMaxValueName = 16384;

std::string KeyName(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && path[n - 1] == '\\') --n;
  return path.substr(0, n);
}

bool ReadValue(HKEY key, const char* name, RegistryValue* value) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  value->data.assign(size, 0);
  if (RegQueryValueExA(key, name, nullptr, &type, size ? value->data.data() : nullptr, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value->data.resize(size);
  value->type = type;
  value->name = name;
  return true;
}

void ReadKey(RegistryKey* key) {
  HKEY handle;
  ClearValues(key);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyName(key->path).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return;
  }
  std::string name(kMaxValueName, '\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxValueName;
    if (RegEnumValueA(handle, index, &name[0], &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    RegistryValue value;
    if (ReadValue(handle, name.c_str(), &value)) PutKeyValue(key, value);
  }
  RegCloseKey(handle);
}

}  // namespace

bool StoreGet(const std::string& path, const std::string& name, RegistryValue* value) {
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyName(path).c_str(), 0, KEY_QUERY_VALUE, &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  bool found = ReadValue(handle, name.c_str(), value);
  RegCloseKey(handle);
  return found;
}

void StoreSet(const std::string& path, const RegistryValue& value) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyName(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(handle, value.name.c_str(), 0, value.type, value.data.data(),
                 static_cast<DWORD>(value.data.size()));
  RegCloseKey(handle);
  FindKey(&known, path, true);
}

void StoreImport(const RegistryImage& image) {
  for (const RegistryKey& key : image.keys) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyName(key.path).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &handle, nullptr) == ERROR_SUCCESS) {
      RegCloseKey(handle);
    }
    FindKey(&known, key.path, true);
    for (const RegistryValue& value : key.values) StoreSet(key.path, value);
  }
}

RegistryImage StoreSnapshot() {
  RegistryImage image = known;
  for (RegistryKey& key : image.keys) ReadKey(&key);
  return image;
}

void StoreClear() { known = RegistryImage(); }
