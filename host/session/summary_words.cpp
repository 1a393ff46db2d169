/*
 * Turns the counts and outputs of a run into summary text, and holds the steps around it: the
 * checks and loading before, the saving after, and the way a failure ends. The output helpers all
 * walk OutputsOf(line), where "-" means standard output, so it skips the folder checks and is
 * saved through SaveDrawingAs. CheckOutput and the saves hand a reason back in *why; Failed puts
 * such a reason on standard error and in the report, and EndFailedRun adds the detaching and the
 * exit status.
 */
#include "host/session/summary_words.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/files/files.h"
#include "host/registry/registry.h"
#include "host/session/import_settings.h"
#include "host/session/runner.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Either slash separates, so "OUT/drill.png" gives "OUT". A bare name gives ".", and "/drill.png"
// keeps its slash, since an empty name would fail stat.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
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
  // A failing stat is no error here: the output need not exist yet.
  if (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *why = "cannot write " + out + ": " + Reason(EISDIR);
    return false;
  }
  return true;
}

}  // namespace

uint64_t EntityTotal(const EntityCounts& c) {
  // The first term is widened, so each addition after it is done in 64 bits and the total can't
  // wrap at 32.
  return uint64_t(c.points) + c.lines + c.arcs + c.circles + c.texts + c.polylines + c.others;
}

std::string EntitiesText(const EntityCounts& c) {
  uint64_t total = EntityTotal(c);
  if (total == 0) return "nothing drawn";
  std::string kinds;
  auto add = [&kinds](uint32_t n, const char* one, const char* many) {
    if (n > 0) kinds += (kinds.empty() ? "" : ", ") + CountedNumber(n, one, many);
  };
  add(c.lines, "line", "lines");
  add(c.arcs, "arc", "arcs");
  add(c.circles, "circle", "circles");
  add(c.texts, "text", "texts");
  add(c.points, "point", "points");
  add(c.polylines, "polyline", "polylines");
  add(c.others, "other", "others");
  return CountedNumber(total, "entity", "entities") + " (" + kinds + ")";
}

// "drill.png", "OUT/drill.png, OUT/drill.dxf", "standard output".
std::string OutputsText(const CommandLine& line) {
  std::string text;
  for (const std::string& out : OutputsOf(line)) {
    text += (text.empty() ? "" : ", ") + (out == "-" ? std::string("standard output") : out);
  }
  return text;
}

bool OutputsWritable(const CommandLine& line, std::string* why) {
  for (const std::string& out : OutputsOf(line)) {
    if (out != "-" && !CheckOutput(out, why)) return false;
  }
  return true;
}

// Every output in turn; the first that fails ends the run.
bool SaveOutputs(const CommandLine& line, std::string* why) {
  for (const std::string& out : OutputsOf(line)) {
    const PictureOptions& pictures = SessionFileOptions().pictures;
    bool saved = out == "-" ? SaveDrawingAs(out, line.formats[0], pictures, why)
                            : SaveDrawing(out, pictures, why);
    if (!saved) return false;
  }
  return true;
}

bool Failed(RunReport* report, const std::string& message) {
  fprintf(stderr, "xphost: %s\n", message.c_str());
  report->errors.push_back(message);
  return false;
}

int EndFailedRun(RunReport* report, const std::string& message) {
  Failed(report, message);
  MuteTranscript();  // the transcript ends with the error, as after a session's
  HostDetach();
  // Muting drops only later lines; what was buffered before it still has to be written out.
  FlushTranscript();
  return kExitFailed;
}

std::string ConverterSessionError() {
  std::string error = LastSessionError();
  size_t at = 0;
  if (error.compare(0, 12, "error: line ") != 0) return error;
  at = 12;
  while (at < error.size() && error[at] >= '0' && error[at] <= '9') ++at;
  return error.compare(at, 2, ": ") == 0 ? error.substr(at + 2) : error;
}

bool PrepareRunFiles(const CommandLine& line, std::vector<Session>* sessions, RunReport* report) {
  std::string why;
  if (!ReadSessions(line.sessions, sessions)) {
    // ReadSessions has already printed the reason, so Failed, which would print a second message,
    // is bypassed.
    report->errors.push_back("a session named cannot be read (said on standard error)");
    return false;
  }
  if (!OutputsWritable(line, &why)) return Failed(report, why);
  if (!line.registry.empty() && !LoadRegistryFile(line.registry, &why)) {
    return Failed(report, "registry file " + line.registry + ", " + why);
  }
  StoreExplodeSettings(line.explodeSettings);
  return true;
}
