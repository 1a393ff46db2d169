// The converter. Before anything runs it checks what can be checked: the
// program can be opened, the output's folder is there, the settings files
// read. Then it fills the stored import settings from the options, imports
// the program as an operator would (every question answered yes, or no with
// --stop-on-error), runs the sessions given after it, and writes the output
// only when all of that succeeded. What happened is summed up on standard
// error; the transcript is printed only when asked for.
#include "host/session/convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/file.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/files/files.h"
#include "host/registry/registry.h"
#include "host/session/runner.h"
#include "host/session/words.h"
#include "records/requests.h"
#include "records/settings.h"

namespace {

// The most characters of a path the import takes, besides its NUL.
constexpr size_t kImportPathChars = kOpenFilePathBytes - 1;
// The import makes about one entity for so many bytes of a program: a
// move and its line number for a block of some 30 characters. A guess too
// small costs a copy of the index as it grows; one too large, address
// space that the largest programs need for their records.
constexpr uint64_t kProgramBytesPerEntity = 17;
// Line numbers shown of the bad lines and of each warning.
constexpr size_t kLinesShown = 5;
constexpr char kCtrlZ = 0x1A;

const char kQuestionStart[] = "question \"Error on line ";
const char kWarnStart[] = "warn \"";
const char kLineSuffix[] = " in line ";

void Say2(const std::string& message) { fprintf(stderr, "xphost: %s\n", message.c_str()); }

std::string Reason(int error) { return std::strerror(error); }

// 1234567 as "1,234,567".
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string Counted(uint64_t n, const char* one, const char* many) {
  return Grouped(n) + " " + (n == 1 ? one : many);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool ReadBytes(const std::string& path, size_t limit, std::string* bytes, std::string* why) {
  std::string reason;
  ReadResult read = ReadWholeFile(path, limit, bytes, &reason);
  if (read == ReadResult::kRead) return true;
  *why = "cannot read " + path + ": " + (read == ReadResult::kMissing ? Reason(ENOENT) : reason);
  return false;
}

// ---- Before the run -----------------------------------------------------------

// The program can be opened and read as the import will read it.
bool CheckProgram(const std::string& path, bool* regular, uint64_t* bytes, std::string* why) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *why = "cannot open " + path + ": " + Reason(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *why = "cannot open " + path + ": " + Reason(EISDIR);
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *why = "cannot open " + path + ": " + Reason(errno);
    return false;
  }
  std::fclose(file);
  if (path.size() > kImportPathChars) {
    *why = "cannot import " + path + ": the import takes paths of at most " +
           std::to_string(kImportPathChars) + " characters";
    return false;
  }
  *regular = S_ISREG(info.st_mode);
  *bytes = *regular ? static_cast<uint64_t>(info.st_size) : 0;
  return true;
}

// The output's folder is there and the output itself is no folder.
bool CheckOutput(const std::string& out, std::string* why) {
  std::string folder = FolderOf(out);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) {
    *why = "cannot write " + out + ": " + Reason(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *why = "cannot write " + out + ": " + Reason(ENOTDIR);
    return false;
  }
  if (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *why = "cannot write " + out + ": " + Reason(EISDIR);
    return false;
  }
  return true;
}

// ---- The import settings ------------------------------------------------------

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
  RegistryImage image;
  if (!ParseRegFile(bytes, &image, &error)) {
    *why = "cannot read the rules of " + path + ": " + error;
    return false;
  }
  std::string suffix = std::string("\\XP\\Varnik\\") + kProductFolder;
  for (RegistryKey& key : image.keys) {
    std::string keyPath = key.path;
    while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
    if (!EndsWithNoCase(keyPath, suffix.c_str())) continue;
    const RegistryValue* value = FindValue(&key, kImportOptionsValue);
    if (!value) continue;
    *rules = RecordOf(value);
    return true;
  }
  *why = path + " holds no import settings (no \"" + kImportOptionsValue + "\" value below " +
         suffix.substr(1) + ")";
  return false;
}

bool ChangesSettings(const CommandLine& line) {
  return line.setDivisor || line.setLineNumbers || line.setRelativeIJ || !line.rules.empty();
}

void SetFlag(ImportOptions* record, uint32_t flag, bool on) {
  record->flags = on ? (record->flags | flag) : (record->flags & ~flag);
}

// The options over what the registry holds, stored whole, as ISOOPT stores
// the record when its dialog is confirmed.
bool StoreSettings(const CommandLine& line, std::string* why) {
  if (!ChangesSettings(line)) return true;
  std::string key = SettingsKey();
  RegistryValue stored;
  bool found = StoreGet(key, kImportOptionsValue, &stored);
  ImportOptions record = RecordOf(found ? &stored : nullptr);
  if (!line.rules.empty()) {
    ImportOptions rules;
    if (!ReadRules(line.rules, &rules, why)) return false;
    record.ruleCount = rules.ruleCount;
    std::memcpy(record.rules, rules.rules, sizeof record.rules);
    std::memcpy(record.dotCodes, rules.dotCodes, sizeof record.dotCodes);
    std::memcpy(record.dotRadius, rules.dotRadius, sizeof record.dotRadius);
    std::memcpy(record.dotColor, rules.dotColor, sizeof record.dotColor);
  }
  if (line.setDivisor) record.divisor = line.divisor;
  if (line.setLineNumbers) SetFlag(&record, kFlagLineNumbers, line.lineNumbers);
  if (line.setRelativeIJ) SetFlag(&record, kFlagRelativeIJ, line.relativeIJ);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  StoreSet(key, RegistryValue{kImportOptionsValue, kRegBinary,
                              std::vector<uint8_t>(bytes, bytes + sizeof record)});
  return true;
}

// ---- What the import said -----------------------------------------------------

// Line numbers, of which the first few distinct ones are kept.
struct LineList {
  uint64_t count = 0;
  std::vector<uint64_t> first;
  bool more = false;  // distinct lines beyond the first few

  void Add(uint64_t line) {
    ++count;
    if (!first.empty() && first.back() == line) return;
    if (first.size() < kLinesShown) {
      first.push_back(line);
    } else {
      more = true;
    }
  }
  std::string Text() const {
    std::string text = first.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < first.size(); ++i) text += (i ? ", " : "") + Grouped(first[i]);
    return more ? text + ", ..." : text;
  }
};

struct Warning {
  std::string text;  // without its line number
  LineList lines;
};

struct Outcome {
  LineList readOn;         // bad lines answered yes
  uint64_t stoppedAt = 0;  // the bad line answered no
  bool stopped = false;
  std::vector<Warning> warnings;
};

// The number that starts `text` at `at`; 0 when none does.
uint64_t NumberAt(const std::string& text, size_t at) {
  uint64_t n = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') n = n * 10 + (text[at++] - '0');
  return n;
}

void AddWarning(Outcome* outcome, const std::string& quoted) {
  std::string text = quoted;
  uint64_t line = 0;
  size_t in = text.rfind(kLineSuffix);
  if (in != std::string::npos && NumberAt(text, in + strlen(kLineSuffix)) > 0) {
    line = NumberAt(text, in + strlen(kLineSuffix));
    text.erase(in);
  }
  auto same = [&text](const Warning& w) { return w.text == text; };
  auto found = std::find_if(outcome->warnings.begin(), outcome->warnings.end(), same);
  if (found == outcome->warnings.end()) {
    outcome->warnings.push_back(Warning{text, {}});
    found = outcome->warnings.end() - 1;
  }
  if (line > 0) {
    found->lines.Add(line);
  } else {
    ++found->lines.count;
  }
}

Outcome ReadOutcome(const std::string& transcript) {
  Outcome outcome;
  size_t start = 0;
  while (start < transcript.size()) {
    size_t end = transcript.find('\n', start);
    if (end == std::string::npos) end = transcript.size();
    std::string line = transcript.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, strlen(kQuestionStart), kQuestionStart) == 0) {
      uint64_t number = NumberAt(line, strlen(kQuestionStart));
      if (line.size() >= 3 && line.compare(line.size() - 3, 3, " no") == 0) {
        outcome.stopped = true;
        outcome.stoppedAt = number;
      } else {
        outcome.readOn.Add(number);
      }
    } else if (line.compare(0, strlen(kWarnStart), kWarnStart) == 0 && line.back() == '"') {
      AddWarning(&outcome, line.substr(strlen(kWarnStart), line.size() - strlen(kWarnStart) - 1));
    }
  }
  return outcome;
}

// The lines of a program as the import numbers them: each ends at a line
// feed, a Ctrl-Z ends the file, and the last line needs no line feed.
uint64_t CountLines(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  std::vector<char> buffer(1 << 16);
  uint64_t lines = 0;
  bool partial = false;  // characters after the last line feed
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    const char* at = buffer.data();
    const char* end = at + n;
    const char* stop = static_cast<const char*>(std::memchr(at, kCtrlZ, n));
    if (stop) end = stop;
    while (at < end) {
      const char* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
      if (!feed) {
        partial = true;
        break;
      }
      ++lines;
      partial = false;
      at = feed + 1;
    }
    if (stop) break;
  }
  std::fclose(file);
  return lines + (partial ? 1 : 0);
}

std::string EntitiesText(const EntityCounts& c) {
  uint64_t total =
      uint64_t(c.points) + c.lines + c.arcs + c.circles + c.texts + c.polylines + c.others;
  if (total == 0) return "nothing drawn";
  std::string kinds;
  auto add = [&kinds](uint32_t n, const char* one, const char* many) {
    if (n > 0) kinds += (kinds.empty() ? "" : ", ") + Counted(n, one, many);
  };
  add(c.lines, "line", "lines");
  add(c.arcs, "arc", "arcs");
  add(c.circles, "circle", "circles");
  add(c.texts, "text", "texts");
  add(c.points, "point", "points");
  add(c.polylines, "polyline", "polylines");
  add(c.others, "other", "others");
  return Counted(total, "entity", "entities") + " (" + kinds + ")";
}

std::string ImportSessionText(const CommandLine& line) {
  return std::string("event 12\n") +
         (line.stopOnError ? "answer always no\n" : "answer always yes\n") + "file " +
         SessionWord(line.import) + "\n" + "command ISO\n";
}

struct Session {
  std::string name;
  std::string text;
};

// Ends a run that failed: the module detached, nothing written.
int Failed(const std::string& message) {
  Say2(message);
  MuteTranscript();  // the transcript ends with the error, as after a session's
  HostDetach();
  FlushTranscript();
  return kExitFailed;
}

}  // namespace

int RunConverter(const CommandLine& line) {
  auto started = std::chrono::steady_clock::now();
  std::string why;
  bool regular = false;
  uint64_t programBytes = 0;
  if (!CheckProgram(line.import, &regular, &programBytes, &why)) {
    Say2(why);
    return kExitFailed;
  }
  std::vector<Session> sessions;
  for (const std::string& name : line.sessions) {
    Session session{name, std::string()};
    if (!ReadSessionFile(name, &session.text, &why)) {
      Say2("cannot read " + name + ": " + why);
      return kExitFailed;
    }
    sessions.push_back(session);
  }
  if (!line.out.empty() && !CheckOutput(line.out, &why)) {
    Say2(why);
    return kExitFailed;
  }
  if (!line.registry.empty() && !LoadRegistryFile(line.registry, &why)) {
    Say2("registry file " + line.registry + ", " + why);
    return kExitFailed;
  }
  if (!StoreSettings(line, &why)) {
    Say2(why);
    return kExitFailed;
  }

  HideTranscript(!line.transcript);
  if (!HostAttach()) return Failed(LastSessionError());
  if (line.setTextHeight) SetTextHeight(line.textHeight);
  ExpectEntities(programBytes / kProgramBytesPerEntity);
  std::string said;
  CaptureTranscript(&said);
  int status = RunSessionText("--import", ImportSessionText(line));
  CaptureTranscript(nullptr);
  if (line.transcript) {
    std::fwrite(said.data(), 1, said.size(), stdout);
    std::fflush(stdout);
  }
  if (status != 0) return Failed(line.import + ": " + LastSessionError());
  Outcome outcome = ReadOutcome(said);
  if (line.setTextHeight) ResizeTexts(1, line.textHeight);
  EntityCounts made = AppendedEntities();

  for (const Session& session : sessions) {
    if (RunSessionText(session.name, session.text) != 0) {
      return Failed(session.name + ": " + LastSessionError());
    }
  }
  if (!line.out.empty() && !SaveDrawing(line.out, SessionFileOptions().pictures, &why)) {
    return Failed(why);
  }
  HostDetach();
  if (line.saveRegistry && !line.registry.empty() && !outcome.stopped &&
      !SaveRegistryFile(line.registry, &why)) {
    Say2("registry file " + line.registry + ": " + why);
    FlushTranscript();
    return kExitFailed;
  }
  FlushTranscript();

  std::string out = line.out.empty() ? "no output (--out FILE writes one)" : line.out + " written";
  if (outcome.stopped) {
    Say2(line.import + ": the import stopped at the bad line " + Grouped(outcome.stoppedAt) +
         " (--stop-on-error); " +
         (line.out.empty() ? std::string("nothing written")
                           : "what was read before it is in " + line.out));
  }
  if (!line.quiet) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char time[32];
    snprintf(time, sizeof time, "%.2f s", seconds);
    uint64_t lines = outcome.stopped ? outcome.stoppedAt : regular ? CountLines(line.import) : 0;
    std::string read = lines == 0 && !outcome.stopped && regular
                           ? "an empty program, no blocks"
                           : Counted(lines, "line", "lines") + " read";
    Say2(line.import + ": " + read + ", " + EntitiesText(made) + "; " + out + "; " + time);
    if (outcome.readOn.count > 0) {
      Say2(line.import + ": " +
           Counted(outcome.readOn.count, "error question", "error questions") +
           " answered yes, read on (" + outcome.readOn.Text() + ")");
    }
    for (const Warning& warning : outcome.warnings) {
      std::string where =
          warning.lines.first.empty() ? "" : " (" + warning.lines.Text() + ")";
      Say2(line.import + ": warning \"" + warning.text + "\" " +
           Counted(warning.lines.count, "time", "times") + where);
    }
  }
  return outcome.stopped ? kExitStopped : kExitDone;
}
