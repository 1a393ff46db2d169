// The host's registry: values by key path and name, what RMGetValue and
// RMSetValue reach, and the .reg file a run starts from and leaves behind.
#pragma once

#include <string>

#include "host/registry/image.h"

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
// The host key path that RscAdr gives the module.
void SetHostKey(const std::string& path);
std::string HostKey();
