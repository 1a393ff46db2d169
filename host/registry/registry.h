// The host's registry: values by key path and name, what RMGetValue and
// RMSetValue reach, and the .reg file a run starts from and leaves behind.
#pragma once

#include <string>

#include "host/registry/image.h"
#include "host/registry/reg_file.h"

// A .reg file larger than this is refused rather than read.
constexpr size_t kMaxRegFileBytes = size_t(128) << 20;

// The store behind RMGetValue and RMSetValue: an image in memory on Linux,
// the real registry on Windows (where the image holds the keys it knows).
bool StoreGet(const std::string& path, const std::string& name, RegistryValue* value);
void StoreSet(const std::string& path, const RegistryValue& value);
void StoreImport(const RegistryImage& image);
RegistryImage StoreSnapshot();
void StoreClear();

// `--registry FILE`: read at start, written back at exit. A missing file is
// an empty registry; one that can't be read (a folder, a device without
// end) is an error, never an empty registry. It is written only when a
// value differs from the file, as UpdatedRegFile writes it, through
// WriteWholeFile. False with a message that names the reason, not the file.
bool LoadRegistryFile(const std::string& path, std::string* error);
bool SaveRegistryFile(const std::string& path, std::string* error);
// Empty registry and the default host key.
void ResetRegistry();
// The host key path that RscAdr gives the module.
void SetHostKey(const std::string& path);
std::string HostKey();
