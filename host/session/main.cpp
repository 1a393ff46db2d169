// xphost: the stand-in host's runner. Attaches the module, replays the
// sessions given, prints the transcript and exits 0, 1 after a session
// error, 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/transcript.h"
#include "host/files/files.h"
#include "host/registry/registry.h"
#include "host/session/runner.h"
#include "host/session/words.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kUsage[] =
    "usage: xphost [--registry FILE.reg] [--out FILE.{dxf,svg,png,txt}] SESSION [SESSION ...]\n"
    "       xphost --import FILE.nc [--stop-on-error] [--out FILE] [--registry FILE.reg] [SESSION "
    "...]\n"
    "SESSION is a session file, or - for standard input.\n";

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string registry;
  std::string out;
  std::string import;
  bool stopOnError = false;
  std::vector<std::string> sessions;
};

struct Session {
  std::string name;
  std::string text;
};

bool ReadOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--registry" && hasValue) {
      options->registry = argv[++i];
    } else if (arg == "--out" && hasValue) {
      options->out = argv[++i];
    } else if (arg == "--import" && hasValue) {
      options->import = argv[++i];
    } else if (arg == "--stop-on-error") {
      options->stopOnError = true;
    } else if (arg == "-" || arg.compare(0, 1, "-") != 0) {
      options->sessions.push_back(arg);
    } else {
      return false;
    }
  }
  return !options->sessions.empty() || !options->import.empty();
}

bool ReadSession(const std::string& name, Session* session) {
  session->name = name;
  if (name == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    session->text = text.str();
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  session->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// What an operator does to import one program: the settings loaded, every
// question answered, the file chosen, ISO started.
Session ImportSession(const Options& options) {
  Session session;
  session.name = "--import";
  session.text = std::string("event 12\n") +
                 (options.stopOnError ? "answer always no\n" : "answer always yes\n") + "file " +
                 SessionWord(options.import) + "\n" + "command ISO\n";
  return session;
}

// A failure outside the session lines: said on stderr and last in the
// transcript.
void Failure(const std::string& message) {
  fprintf(stderr, "xphost: %s\n", message.c_str());
  Say("error: " + message);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool LoadRegistry(const Options& options) {
  if (options.registry.empty()) return true;
  std::string error;
  if (LoadRegistryFile(options.registry, &error)) return true;
  Failure("registry file " + BaseName(options.registry) + ", " + error);
  return false;
}

int RunAll(const std::vector<Session>& sessions, const Options& options) {
  for (const Session& session : sessions) {
    if (RunSessionText(session.name, session.text) != 0) return kExitError;
  }
  std::string error;
  if (!options.out.empty() && !SaveDrawing(options.out, &error)) {
    Say("error: " + error);
    return kExitError;
  }
  return 0;
}

int Finish(int status, const Options& options) {
  if (status != 0) MuteTranscript();
  HostDetach();
  std::string error;
  if (status == 0 && !options.registry.empty() && !SaveRegistryFile(options.registry, &error)) {
    Failure("registry file " + BaseName(options.registry) + ": " + error);
    status = kExitError;
  }
  FlushTranscript();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The transcript is the same bytes on every runner: no CR before LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  Options options;
  if (!ReadOptions(argc, argv, &options)) {
    fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::vector<Session> sessions;
  if (!options.import.empty()) sessions.push_back(ImportSession(options));
  for (const std::string& name : options.sessions) {
    sessions.emplace_back();
    if (!ReadSession(name, &sessions.back())) {
      fprintf(stderr, "xphost: cannot read session %s\n", name.c_str());
      return kExitUsage;
    }
  }
  if (!LoadRegistry(options)) {
    FlushTranscript();
    return kExitError;
  }
  if (!HostAttach()) return Finish(kExitError, options);
  return Finish(RunAll(sessions, options), options);
}
