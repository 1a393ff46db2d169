/*
 * Finds, stores and sorts registry keys and values in memory through hash indexes instead of
 * scans. A lookup folds the path or name to an index entry, takes the position found there and
 * returns a pointer into the vector. New items go to the end of the vector and into the index
 * together, so positions already indexed stay right; sorting moves items, so SortImage builds the
 * indexes again. A returned pointer holds only until its vector grows or is sorted, which is why
 * PutValue uses the key from FindKey at once.
 */
#include "host/registry/image.h"

#include <algorithm>

#include "host/base/text.h"

namespace {

std::string WithoutClosingBackslashes(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && path[n - 1] == '\\') --n;
  return path.substr(0, n);
}

// The index entries: what SameKeyPath and SameValueName compare.
std::string KeyEntry(const std::string& path) {
  return LowerText(WithoutClosingBackslashes(path));
}
std::string ValueEntry(const std::string& name) { return LowerText(name); }

// Items in the order of their names in lower case, each name folded once;
// items of the same name stay in their order.
template <typename Item, typename Name>
void SortByFoldedName(std::vector<Item>* items, Name name) {
  // Only these small pairs move about during the sort; each item itself is moved once, in the last
  // loop.
  std::vector<std::pair<std::string, size_t>> order;
  order.reserve(items->size());
  for (size_t i = 0; i < items->size(); ++i) order.emplace_back(LowerText(name((*items)[i])), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Item> sorted;
  sorted.reserve(items->size());
  for (const auto& entry : order) sorted.push_back(std::move((*items)[entry.second]));
  items->swap(sorted);
}

void IndexValues(RegistryKey* key) {
  key->valueIndex.clear();
  for (size_t i = 0; i < key->values.size(); ++i) {
    // emplace leaves an entry that is already there, so of two equal names the first one is found.
    key->valueIndex.emplace(ValueEntry(key->values[i].name), i);
  }
}

}  // namespace

bool SameKeyPath(const std::string& a, const std::string& b) {
  return KeyEntry(a) == KeyEntry(b);
}

bool SameValueName(const std::string& a, const std::string& b) {
  return ValueEntry(a) == ValueEntry(b);
}

RegistryKey* FindKey(RegistryImage* image, const std::string& path, bool create) {
  std::string entry = KeyEntry(path);
  auto found = image->keyIndex.find(entry);
  if (found != image->keyIndex.end()) return &image->keys[found->second];
  if (!create) return nullptr;
  // Must come before push_back: the size is still the position the new key will take, 2 in an
  // image of two keys.
  image->keyIndex.emplace(entry, image->keys.size());
  image->keys.push_back(RegistryKey{WithoutClosingBackslashes(path), {}, {}});
  return &image->keys.back();
}

const RegistryKey* FindKey(const RegistryImage& image, const std::string& path) {
  auto found = image.keyIndex.find(KeyEntry(path));
  return found == image.keyIndex.end() ? nullptr : &image.keys[found->second];
}

RegistryValue* FindValue(RegistryKey* key, const std::string& name) {
  auto found = key->valueIndex.find(ValueEntry(name));
  return found == key->valueIndex.end() ? nullptr : &key->values[found->second];
}

const RegistryValue* FindValue(const RegistryKey& key, const std::string& name) {
  auto found = key.valueIndex.find(ValueEntry(name));
  return found == key.valueIndex.end() ? nullptr : &key.values[found->second];
}

size_t PutKeyValue(RegistryKey* key, const RegistryValue& value) {
  // One emplace both looks up and inserts. A new name gets the next free position; a known one
  // gives back its old position and leaves the index as it was.
  auto placed = key->valueIndex.emplace(ValueEntry(value.name), key->values.size());
  if (placed.second) {
    key->values.push_back(value);
  } else {
    RegistryValue& old = key->values[placed.first->second];
    old.type = value.type;
    old.data = value.data;
  }
  return placed.first->second;
}

void PutValue(RegistryImage* image, const std::string& path, const RegistryValue& value) {
  PutKeyValue(FindKey(image, path, true), value);
}

void ClearValues(RegistryKey* key) {
  // Both are emptied together, as a leftover entry would point past the end of the values.
  key->values.clear();
  key->valueIndex.clear();
}

void SortImage(RegistryImage* image) {
  SortByFoldedName(&image->keys, [](const RegistryKey& key) -> const std::string& {
    return key.path;
  });
  image->keyIndex.clear();
  for (size_t i = 0; i < image->keys.size(); ++i) {
    RegistryKey& key = image->keys[i];
    image->keyIndex.emplace(KeyEntry(key.path), i);
    SortByFoldedName(&key.values, [](const RegistryValue& value) -> const std::string& {
      return value.name;
    });
    IndexValues(&key);
  }
}
