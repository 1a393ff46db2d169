// The Linux host keeps its registry in memory; `--registry FILE` fills it
// from a .reg file at start and writes it back at exit.
#include "host/registry/registry.h"

namespace {

RegistryImage store;

}  // namespace

bool StoreGet(const std::string& path, const std::string& name, RegistryValue* value) {
  RegistryKey* key = FindKey(&store, path, false);
  RegistryValue* found = key ? FindValue(key, name) : nullptr;
  if (!found) return false;
  *value = *found;
  return true;
}

void StoreSet(const std::string& path, const RegistryValue& value) {
  PutValue(&store, path, value);
}

void StoreImport(const RegistryImage& image) {
  for (const RegistryKey& key : image.keys) {
    FindKey(&store, key.path, true);
    for (const RegistryValue& value : key.values) PutValue(&store, key.path, value);
  }
}

RegistryImage StoreSnapshot() { return store; }

void StoreClear() { store = RegistryImage(); }
