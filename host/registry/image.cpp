#include "host/registry/image.h"

#include <algorithm>

#include "host/base/text.h"

namespace {

std::string WithoutClosingBackslashes(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && path[n - 1] == '\\') --n;
  return path.substr(0, n);
}

}  // namespace

bool SameKeyPath(const std::string& a, const std::string& b) {
  return LowerText(WithoutClosingBackslashes(a)) == LowerText(WithoutClosingBackslashes(b));
}

bool SameValueName(const std::string& a, const std::string& b) {
  return LowerText(a) == LowerText(b);
}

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
    old->type = value.type;
    old->data = value.data;
  } else {
    key->values.push_back(value);
  }
}

void SortImage(RegistryImage* image) {
  std::stable_sort(image->keys.begin(), image->keys.end(),
                   [](const RegistryKey& a, const RegistryKey& b) {
                     return LowerText(a.path) < LowerText(b.path);
                   });
  for (RegistryKey& key : image->keys) {
    std::stable_sort(key.values.begin(), key.values.end(),
                     [](const RegistryValue& a, const RegistryValue& b) {
                       return LowerText(a.name) < LowerText(b.name);
                     });
  }
}
