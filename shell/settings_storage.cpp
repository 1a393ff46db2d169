#include "shell/settings_storage.h"

#include <cassert>

#include "records/requests.h"
#include "shell/host.h"
#include "shell/winapi.h"

char settingsKey[kSettingsKeySize];

namespace {

constexpr int32_t kHostKeyResource = 3053;
// What the format adds around the host's path: "\XP\Varnik\" and the
// closing backslash, besides the product folder. Each "%s" gives way to
// the text it stands for.
constexpr int kKeyDecorationLength =
    static_cast<int>((sizeof(kSettingsKeyFormat) - 1) - 2 * (sizeof("%s") - 1));
static_assert(kKeyDecorationLength == 12, "\\XP\\Varnik\\ and \\");
constexpr int kProductFolderLength = static_cast<int>(sizeof(kProductFolder) - 1);

RegValueRequest optionsRequest = {
    kHkeyCurrentUser, settingsKey, kImportOptionsValue, &importOptions,
    sizeof(ImportOptions), kRegBinary, 0, 0,
};

RegValueRequest explOptRequest = {
    kHkeyCurrentUser, settingsKey, kExplodeOptionsValue, &explodeOptions,
    sizeof(ExplodeOptions), kRegBinary, 0, 0,
};

void ReadValue(RegValueRequest* request) {
  if (settingsKey[0] == '\0') return;
  request->writeLength = 0;
  RMGetValue(request);
}

void WriteValue(RegValueRequest* request) {
  if (settingsKey[0] == '\0') return;
  request->writeLength = request->capacity;
  RMSetValue(request);
  request->writeLength = 0;
}

}  // namespace

// A host path so long that the key would not fit in settingsKey with its
// NUL leaves the key empty, and every access is skipped: the settings then
// live in memory only, as when the registry can't be reached.
void FormatSettingsKey() {
  const char* hostKey = RscAdr(kHostKeyResource);
  int hostLength = hostKey ? lstrlenA(hostKey) : -1;
  int keyLength = hostLength + kKeyDecorationLength + kProductFolderLength;
  if (hostLength < 0 || keyLength + 1 > static_cast<int>(kSettingsKeySize)) {
    settingsKey[0] = '\0';
    return;
  }
  [[maybe_unused]] int written =
      wsprintfA(settingsKey, kSettingsKeyFormat, hostKey, kProductFolder);
  assert(written == keyLength);
}

void LoadSettings() {
  FormatSettingsKey();
  ReadValue(&optionsRequest);
  ReadValue(&explOptRequest);
}

void SaveImportOptions() {
  FormatSettingsKey();
  WriteValue(&optionsRequest);
}

void ReloadImportOptions() {
  FormatSettingsKey();
  ReadValue(&optionsRequest);
}

void SaveExplodeOptions() {
  FormatSettingsKey();
  WriteValue(&explOptRequest);
}
