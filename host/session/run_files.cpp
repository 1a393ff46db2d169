// The files of a run, compared and locked before it starts.
#include "host/session/run_files.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/base/file.h"
#include "host/session/runner.h"

namespace {

// How long a run waits for another that holds the registry file: the
// whole of that run, which a large import with --save-registry makes long.
constexpr int kRegistryWaitSeconds = 600;

// The registry file's lock, held until the process ends.
std::unique_ptr<FileLock> registryLock;

struct NamedFile {
  std::string role;  // how the command line names it: "--out", "the session"
  std::string path;
  bool written;
  bool known = false;  // whether its identity could be had
  FileIdentity identity;
};

bool RegistryWritten(const CommandLine& line) {
  return !line.registry.empty() && ((line.imports.empty() && line.open.empty()) || line.saveRegistry);
}

// Every file named, those the run writes first.
std::vector<NamedFile> FilesNamed(const CommandLine& line) {
  std::vector<NamedFile> files;
  auto add = [&files](const char* role, const std::string& path, bool written) {
    if (!path.empty() && path != "-") files.push_back(NamedFile{role, path, written, false, FileIdentity()});
  };
  for (const std::string& out : OutputsOf(line)) add("--out", out, true);
  add("--registry", line.registry, RegistryWritten(line));
  add("--json", line.jsonFile, true);
  // Every program of a batch: one's output must not be another's program.
  for (const std::string& program : line.imports) add("--import", program, false);
  add("--open", line.open, false);
  add("--rules", line.settings.rules, false);
  for (const std::string& session : line.sessions) add("the session", session, false);
  for (NamedFile& file : files) file.known = IdentifyFile(file.path, &file.identity);
  return files;
}

void Say(const std::string& message) { fprintf(stderr, "xphost: %s\n", message.c_str()); }

// False, said, when a file written is another one named.
bool NoneWrittenOver(const std::vector<NamedFile>& files) {
  for (const NamedFile& written : files) {
    if (!written.written || !written.known) continue;
    for (const NamedFile& other : files) {
      if (&other == &written || !other.known || !(other.identity == written.identity)) continue;
      Say(written.role + " " + written.path + " would write over " + other.role + " " +
          other.path + ", the same file");
      return false;
    }
  }
  return true;
}

bool LockRegistry(const std::string& path) {
  auto waiting = [&path] {
    Say("registry file " + path + " is in use by another run; waiting for it");
  };
  std::string reason;
  if (LockFileForUpdate(path, kRegistryWaitSeconds, waiting, &registryLock, &reason)) return true;
  Say("registry file " + path + ": " + reason);
  return false;
}

// The files named but --out, known, for the run's saves.
std::vector<NamedFile> runFiles;

// The file the run reads or writes back, other than --out, that a save to
// `path` would write over, as the command line names it ("the session
// s.session", "--registry user.reg"); empty for none.
std::string RunFileAt(const std::string& path) {
  FileIdentity identity;
  if (runFiles.empty() || !IdentifyFile(path, &identity)) return std::string();
  for (const NamedFile& file : runFiles) {
    if (file.identity == identity) return file.role + " " + file.path;
  }
  return std::string();
}

}  // namespace

int ClaimRunFiles(const CommandLine& line) {
  std::vector<NamedFile> files = FilesNamed(line);
  if (!NoneWrittenOver(files)) return kExitUsage;
  for (NamedFile& file : files) {
    if (file.known && file.role != "--out") runFiles.push_back(std::move(file));
  }
  if (RegistryWritten(line) && !LockRegistry(line.registry)) return kExitFailed;
  SetFileNotices([](const std::string& notice) { Say(notice); });
  SetRunFileAt(RunFileAt);
  return 0;
}

