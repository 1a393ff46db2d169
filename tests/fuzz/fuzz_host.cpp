/*
 * Runs the module in the host for fuzz targets, many inputs to one process. The first
 * BeginFuzzInput attaches the module and sends event 12; each call then resets the host and the
 * module's globals, so it has to come before any session. Sessions write to one captured
 * transcript, which is searched for the error when a run stops and printed by FailInput before it
 * aborts.
 */
#include "tests/fuzz/fuzz_host.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/registry/registry.h"
#include "host/session/runner.h"
#include "host/session/words.h"
#include "host/base/transcript.h"
#include "label/ncpoint.h"
#include "records/settings.h"
#include "shell/settings_storage.h"

namespace {

// Session errors that say the operator did something the input could not
// know to avoid; the run just stops there.
const char* const kOperatorMistakes[] = {
    " has no row ",  // pick of a list row beyond the rows shown
};

struct MemoryFile {
  int fd = -1;
  std::string path;
};

struct FuzzProcess {
  bool ready = false;
  std::string transcript;
  bool echo = false;
  ImportOptions importAtLoad;
  ExplodeOptions explodeAtLoad;
  std::map<std::string, MemoryFile> memoryFiles;
};

FuzzProcess process;

// The option records are copied before event 12, which loads stored settings over them. Capture
// starts before the attach, so that a failure there has its transcript too.
void StartProcess() {
  process.importAtLoad = importOptions;
  process.explodeAtLoad = explodeOptions;
  process.echo = getenv("XP_FUZZ_TRANSCRIPT") != nullptr;
  CaptureTranscript(&process.transcript);
  ResetHostState();
  if (!HostAttach()) FailInput("the module did not attach");
  if (RunSessionText("attach", "event 12\n") != 0) FailInput("event 12 failed");
  process.ready = true;
}

// Skips trailing newlines first: "ok\nbad\n" gives "bad". Empty text gives an empty line.
std::string LastLine(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n') --end;
  size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end - start);
}

bool IsOperatorMistake(const std::string& errorLine) {
  for (const char* mistake : kOperatorMistakes) {
    if (errorLine.find(mistake) != std::string::npos) return true;
  }
  return false;
}

// Returns null for a well formed record. The length is checked against the storage first, because
// the later checks read as far as it says.
const char* RecordFault(const EntityHeader* record, uint32_t capacity) {
  uint32_t length = record->length;
  if (length < sizeof(EntityHeader) || length > capacity) return "length beyond its storage";
  if (record->kind == kKindPolyline) {
    auto polyline = reinterpret_cast<const PolylineEntity*>(record);
    if (length < kPolylineHeadLength || PolylineLength(polyline->nodeCount) > length) {
      return "polyline nodes beyond its length";
    }
  }
  if (record->kind == kKindText) {
    auto text = reinterpret_cast<const TextEntity*>(record);
    // A length equal to the head leaves no byte for the NUL, so it is a fault as well, and the
    // memchr count stays above zero.
    if (length <= kTextHeadLength || !memchr(text->text, '\0', length - kTextHeadLength)) {
      return "text without its NUL within its length";
    }
  }
  return nullptr;
}

}  // namespace

void FailInput(const std::string& why) {
  fputs(process.transcript.c_str(), stderr);
  fprintf(stderr, "fuzz: %s\n", why.c_str());
  abort();
}

void BeginFuzzInput() {
  if (!process.ready) StartProcess();
  process.transcript.clear();
  ResetHostState();
  // These globals outlive an input; putting them back keeps a result from depending on the inputs
  // run before it.
  importOptions = process.importAtLoad;
  explodeOptions = process.explodeAtLoad;
  lastCursor = Point{0.0f, 0.0f};
  latchedShift = 0;
}

void EndFuzzInput() { ResetHostState(); }

// Selecting a row of zeros loads it into the edit row and leaves row 0
// selected; Cancel, with nothing stored, leaves the record to be reset.
void ResetIsoDialogState() {
  // One rule gives the list a row 0 for the pick below.
  importOptions.ruleCount = 1;
  importOptions.rules[0] = ColorRule{};
  RunFuzzSession("command ISOOPT\npick 1010 0\nclick 2\n");
  importOptions = process.importAtLoad;
  process.transcript.clear();
}

void StoreSettingsValue(const char* name, const std::string& bytes) {
  // Formats the key first, so that the value lands where LoadSettings will look. The bytes keep
  // their given length, even if shorter than the record, and reach the live records only with
  // LoadStoredSettings.
  FormatSettingsKey();
  RegistryValue value{name, kRegBinary, std::vector<uint8_t>(bytes.begin(), bytes.end())};
  StoreSet(settingsKey, value);
}

void LoadStoredSettings() { LoadSettings(); }

int RunAnySession(const std::string& session) {
  int status = RunSessionText("fuzz", session);
  if (process.echo) {
    DumpDrawing();
    fputs(session.c_str(), stderr);
    fputs("----\n", stderr);
    fputs(process.transcript.c_str(), stderr);
  }
  return status;
}

// True when the session ran to its end, false when it stopped at a listed operator mistake; any
// other error aborts.
bool RunFuzzSession(const std::string& session) {
  int status = RunAnySession(session);
  std::string error = status == 0 ? std::string() : LastLine(process.transcript);
  if (status != 0 && !IsOperatorMistake(error)) FailInput("session stopped: " + error);
  return status == 0;
}

// Starting at an id lets a target pass over the possibly malformed raw records it placed itself
// and check just what the command made.
void CheckRecordsFrom(uint32_t firstId) {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.id < firstId || !entry.Live()) continue;
    const char* fault = RecordFault(entry.record, entry.Capacity());
    if (fault) FailInput("record #" + std::to_string(entry.id) + ": " + fault);
  }
}

// Takes the last entry's id, live or not: after id 7 comes 8, and an empty index gives 1.
uint32_t NextRecordId() {
  const std::vector<IndexEntry>& index = DrawingIndex();
  return index.empty() ? 1 : index.back().id + 1;
}

// Each name keeps one descriptor and path for the whole process, so a second call with that name
// replaces the bytes behind the path returned earlier.
std::string MemoryFilePath(const char* name, const std::string& bytes) {
  MemoryFile& file = process.memoryFiles[name];
  if (file.fd < 0) {
    file.fd = memfd_create(name, 0);
    if (file.fd < 0) FailInput(std::string("no memory file for ") + name);
    file.path = "/proc/self/fd/" + std::to_string(file.fd);
  }
  // Truncating first keeps the tail of a longer earlier input out of a shorter one. A partial
  // write counts as failure.
  if (ftruncate(file.fd, 0) != 0 ||
      pwrite(file.fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    FailInput(std::string("the memory file ") + name + " could not be written");
  }
  return file.path;
}

// Nine significant digits are enough to read the same finite float back: 0.1f becomes 0.100000001.
std::string FloatWord(float value) {
  char text[32];
  snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Sessions are read line by line, so a newline inside the text would end the command early; "a\nb"
// is sent as "a b".
std::string TextWord(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return SessionWord(line);
}
