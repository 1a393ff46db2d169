// RscAdr, RMGetValue and RMSetValue, the host key, and the .reg file a run
// starts from and leaves behind.
#include <algorithm>
#include <cstring>

#include "host/base/error.h"
#include "host/base/file.h"
#include "host/base/text.h"
#include "host/registry/registry.h"
#include "shell/host.h"

namespace {

constexpr int32_t kHostKeyResource = 3053;
const char kDefaultHostKey[] = "Software\\Sketchra";
// RMSetValue refuses to store more than this in one value.
constexpr uint32_t kMaxValueBytes = 1 << 20;
constexpr int32_t kErrorSuccess = 0;
constexpr int32_t kErrorFileNotFound = 2;

const char kEmptyResource[] = "";

// A default-constructed Services is the state before a run: the default host key and an empty
// RegFile. ResetRegistry relies on this, so a new field needs a default that fits a fresh run.
struct Services {
  std::string hostKey = kDefaultHostKey;
  RegFile file;  // the .reg file as the run found it (empty: none)
};

Services services;

// SessionError does not return, so after this check the callers use the request, its key path and
// its value name without testing them again.
void CheckRequest(const char* service, const RegValueRequest* request) {
  if (!request) SessionError(std::string(service) + " without a request");
  if (request->rootKey != kHkeyCurrentUser) {
    SessionError(std::string(service) + " with root key " + HexWord(request->rootKey) +
                 " instead of HKEY_CURRENT_USER");
  }
  if (!request->keyPath || !request->valueName) {
    SessionError(std::string(service) + " without a key path or value name");
  }
}

}  // namespace

// The pointer leads into services.hostKey itself; it holds until SetHostKey or ResetRegistry
// changes that string.
XPHOST const char* XPCALL RscAdr(int32_t id) {
  return id == kHostKeyResource ? services.hostKey.c_str() : kEmptyResource;
}

XPHOST int32_t XPCALL RMGetValue(RegValueRequest* request) {
  CheckRequest("RMGetValue", request);
  RegistryValue value;
  if (!StoreGet(request->keyPath, request->valueName, &value)) return kErrorFileNotFound;
  // A value longer than the record is cut to fit: 10 stored bytes with a capacity of 4 copy the
  // first 4 and still return kErrorSuccess. A shorter value leaves the rest of the data area as it
  // was.
  size_t n = std::min<size_t>(value.data.size(), request->capacity);
  // An empty value, or a capacity of 0, copies nothing and so needs no data area.
  if (n > 0) {
    if (!request->data) SessionError("RMGetValue without a data area");
    memcpy(request->data, value.data.data(), n);
  }
  return kErrorSuccess;
}

XPHOST int32_t XPCALL RMSetValue(RegValueRequest* request) {
  CheckRequest("RMSetValue", request);
  uint32_t n = request->writeLength;
  // Both limits are checked before the bytes are copied. Exactly 1048576 bytes still pass, if the
  // capacity covers them.
  if (n > request->capacity || n > kMaxValueBytes) {
    SessionError("RMSetValue writes " + std::to_string(n) + " bytes from a record of " +
                 std::to_string(request->capacity));
  }
  if (n > 0 && !request->data) SessionError("RMSetValue without a data area");
  const uint8_t* data = static_cast<const uint8_t*>(request->data);
  RegistryValue value{request->valueName, request->regType,
                      n ? std::vector<uint8_t>(data, data + n) : std::vector<uint8_t>()};
  StoreSet(request->keyPath, value);
  return kErrorSuccess;
}

void SetHostKey(const std::string& path) { services.hostKey = path; }
std::string HostKey() { return services.hostKey; }

void ResetRegistry() {
  StoreClear();
  // This forgets the .reg file as well, so a save after a reset compares the store with an empty
  // file.
  services = Services();
}

bool LoadRegistryFile(const std::string& path, std::string* error) {
  std::string bytes, reason;
  switch (ReadWholeFile(path, kMaxRegFileBytes, &bytes, &reason)) {
    case ReadResult::kMissing:
      services.file = RegFile();  // nothing stored yet
      return true;
    case ReadResult::kFailed:
      *error = "cannot be read: " + reason;
      return false;
    case ReadResult::kRead:
      break;
  }
  // Parsed into a local first: text that is refused leaves both the store and services.file as
  // they were.
  RegFile file;
  if (!ParseRegFile(bytes, &file, error)) return false;
  // The import adds to the store and overwrites values of the same name; it does not empty the
  // store first.
  StoreImport(file.image);
  services.file = std::move(file);
  return true;
}

bool SaveRegistryFile(const std::string& path, std::string* error) {
  std::string text;
  if (!UpdatedRegFile(services.file, StoreSnapshot(), &text)) return true;  // nothing changed
  std::string reason;
  FileFiller fill = [&text](OutputFile* file, std::string*) { return file->Write(text); };
  if (!WriteWholeFile(path, fill, &reason)) {
    *error = "cannot be written: " + reason;
    return false;
  }
  // What a later save compares with.
  std::string ignored;
  // The written text is parsed again rather than patched, because RegFile holds line positions
  // that must match its bytes. Without this, a second save would compare with the old file.
  RegFile written;
  if (ParseRegFile(text, &written, &ignored)) services.file = std::move(written);
  return true;
}
