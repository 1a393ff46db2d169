// The import and explode settings of the converter's options, stored before
// the module reads them.
#include "host/session/import_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/file.h"
#include "host/base/text.h"
#include "host/registry/registry.h"
#include "host/session/rule_words.h"
#include "records/requests.h"
#include "records/settings.h"

namespace {

bool ReadBytes(const std::string& path, size_t limit, std::string* bytes, std::string* why) {
  std::string reason;
  ReadResult read = ReadWholeFile(path, limit, bytes, &reason);
  if (read == ReadResult::kRead) return true;
  // A missing file is worded from ENOENT, whatever ReadWholeFile put in `reason`; the reason it
  // gave is passed on only for the other failures.
  std::string cause = read == ReadResult::kMissing ? std::strerror(ENOENT) : reason;
  *why = "cannot read " + path + ": " + cause;
  return false;
}

// The key is built from HostKey() at each call, so reads and writes meet in the same place only
// while the host key stays the same between them.
std::string SettingsKey() {
  char key[kSettingsKeySize + 64];
  snprintf(key, sizeof key, kSettingsKeyFormat, HostKey().c_str(), kProductFolder);
  return key;
}

// A stored record as the module reads it: its defaults, overlaid by the
// stored bytes (a shorter value replaces only the first ones).
ImportOptions RecordOf(const RegistryValue* stored) {
  ImportOptions record = kDefaultImportOptions;
  if (stored) {
    // A value longer than the record is cut to the record's size, so the copy can't run past it.
    // An empty value copies nothing and leaves the defaults whole.
    size_t n = std::min(stored->data.size(), sizeof record);
    if (n > 0) std::memcpy(&record, stored->data.data(), n);
  }
  return record;
}

// The import settings of another settings file: the value "Options" of its
// settings key, whatever host key path leads to it.
bool ReadRules(const std::string& path, ImportOptions* rules, std::string* why) {
  std::string bytes, error;
  if (!ReadBytes(path, kMaxRegFileBytes, &bytes, why)) return false;
  // Two forms are taken: a registry export, searched below for its record, or plain rules text,
  // which is read over the defaults and not over what the registry holds.
  if (!LooksLikeRegFile(bytes)) {
    *rules = kDefaultImportOptions;
    if (ReadRulesText(bytes, rules, &error)) return true;
    *why = "cannot read the rules of " + path + ": " + error;
    return false;
  }
  RegistryImage image;
  if (!ParseRegFile(bytes, &image, &error)) {
    *why = "cannot read the rules of " + path + ": " + error;
    return false;
  }
  // The leading backslash makes the match begin at a whole key name: a key ending in
  // "\MyXP\Varnik\..." is not taken. The message below drops it again with substr(1).
  std::string suffix = std::string("\\XP\\Varnik\\") + kProductFolder;
  for (RegistryKey& key : image.keys) {
    // Backslashes at the end of the path are taken off a copy first, since the suffix ends in the
    // folder's name and would not match otherwise.
    std::string keyPath = key.path;
    while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
    if (!EndsWithNoCase(keyPath, suffix.c_str())) continue;
    const RegistryValue* value = FindValue(&key, kImportOptionsValue);
    // A key that matches but lacks the value is passed over, so a later one can still give it; the
    // first that has it wins.
    if (!value) continue;
    *rules = RecordOf(value);
    return true;
  }
  *why = path + " holds no import settings (no \"" + kImportOptionsValue + "\" value below " +
         suffix.substr(1) + ")";
  return false;
}

void SetFlag(ImportOptions* record, uint32_t flag, bool on) {
  record->flags = on ? (record->flags | flag) : (record->flags & ~flag);
}

}  // namespace

// The layers go on in order, each over the one before: the stored record, the rules file, the rule
// words, then the single options. Each step that can fail comes before StoreSet, so a false return
// leaves the registry as it was.
bool StoreImportSettings(const CommandLine::Settings& given, std::string* why) {
  if (!given.Given()) return true;
  std::string key = SettingsKey();
  RegistryValue stored;
  bool found = StoreGet(key, kImportOptionsValue, &stored);
  ImportOptions record = RecordOf(found ? &stored : nullptr);
  if (!given.rules.empty()) {
    ImportOptions rules;
    if (!ReadRules(given.rules, &rules, why)) return false;
    // Only the colour and dot rules come from the file. Its divisor and flags are left behind, so
    // those stay as stored unless an option gives them.
    record.ruleCount = rules.ruleCount;
    std::memcpy(record.rules, rules.rules, sizeof record.rules);
    std::memcpy(record.dotCodes, rules.dotCodes, sizeof record.dotCodes);
    std::memcpy(record.dotRadius, rules.dotRadius, sizeof record.dotRadius);
    std::memcpy(record.dotColor, rules.dotColor, sizeof record.dotColor);
  }
  if (!ApplyRuleWords(given.colorRules, given.dotRules, &record, why)) return false;
  if (given.divisor) record.divisor = *given.divisor;
  // The option has three states: not given keeps the stored bit, given true sets it, given false
  // clears it.
  if (given.lineNumbers) SetFlag(&record, kFlagLineNumbers, *given.lineNumbers);
  if (given.relativeIJ) SetFlag(&record, kFlagRelativeIJ, *given.relativeIJ);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  StoreSet(key, RegistryValue{kImportOptionsValue, kRegBinary,
                              std::vector<uint8_t>(bytes, bytes + sizeof record)});
  return true;
}


void StoreExplodeSettings(const CommandLine::Explode& given) {
  if (!given.Given()) return;
  std::string key = SettingsKey();
  RegistryValue stored;
  ExplodeOptions record = kDefaultExplodeOptions;
  if (StoreGet(key, kExplodeOptionsValue, &stored)) {
    size_t n = std::min(stored.data.size(), sizeof record);
    if (n > 0) std::memcpy(&record, stored.data.data(), n);
  }
  // As the dialog's controls: a radio button each way, the check box's bit 0.
  if (given.segments) record.explodeBy = 0, record.segmentCount = *given.segments;
  // When both are given, the length wins because it comes second: explodeBy ends as 1, while the
  // segment count is still stored.
  if (given.segmentLength) record.explodeBy = 1, record.segmentLength = *given.segmentLength;
  if (given.tolerance) record.removeObsoleteNodes |= 1, record.tolerance = *given.tolerance;
  // This must follow the tolerance line: with both given, bit 0 ends cleared though the tolerance
  // is stored. Other bits are kept, so 3 becomes 2.
  if (given.keepNodes) record.removeObsoleteNodes &= ~1;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  StoreSet(key, RegistryValue{kExplodeOptionsValue, kRegBinary,
                              std::vector<uint8_t>(bytes, bytes + sizeof record)});
}

ImportOptions StoredImportSettings() {
  RegistryValue stored;
  bool found = StoreGet(SettingsKey(), kImportOptionsValue, &stored);
  return RecordOf(found ? &stored : nullptr);
}

bool LendLineNumbers(RegistryValue* stored) {
  if (!StoreGet(SettingsKey(), kImportOptionsValue, stored)) return false;  // the defaults: on
  // *stored is filled by now although nothing is lent, so a caller has to go by the result and not
  // by the value.
  if (RecordOf(stored).flags & kFlagLineNumbers) return false;
  CommandLine::Settings lent;
  lent.lineNumbers = true;
  std::string why;
  // With only the line-number option given, the other settings are written back as they stand.
  // *stored keeps the earlier bytes untouched, even where they were shorter than the full record.
  return StoreImportSettings(lent, &why);
}

void RestoreImportSettings(const RegistryValue& stored) { StoreSet(SettingsKey(), stored); }
