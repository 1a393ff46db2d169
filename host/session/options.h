// The command line of xphost: sessions to replay, or a program to import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  std::vector<std::string> sessions;  // files, "-" for standard input
  std::string registry;               // --registry FILE.reg
  std::string out;                    // --out FILE
  double chordTolerance = 0;          // --chord-tolerance T (0: by the extent)
  bool plain = false;                 // --plain: pictures without bearings
  int pictureWidth = 0;               // --size W[xH]
  int pictureHeight = 0;
  // The converter: --import FILE.nc and what goes with it.
  std::string import;
  bool stopOnError = false;
  bool transcript = false;
  bool quiet = false;
  bool saveRegistry = false;
  // What goes into the stored import settings; each applies only when given.
  struct Settings {
    std::optional<int32_t> divisor;
    std::optional<bool> lineNumbers;
    std::optional<bool> relativeIJ;
    std::string rules;  // --rules FILE.reg
    bool Given() const { return divisor || lineNumbers || relativeIJ || !rules.empty(); }
  } settings;
  std::optional<float> textHeight;  // the drawing's, and the line numbers'
  std::string dialect = "auto";     // --dialect module|ngc|auto
};

// Exit codes of xphost, in session mode and for the converter.
enum : int {
  kExitDone = 0,     // every session ran; the program was read to its end; the output written
  kExitFailed = 1,   // an input can't be read, the output can't be written, a session failed
  kExitUsage = 2,    // bad usage, refused before anything runs
  kExitStopped = 3,  // --stop-on-error: the import stopped at a bad line
};

// What the command line asks for.
enum class Parsed {
  kRun,    // run as `line` says
  kDone,   // help or version printed on standard output: exit 0
  kUsage,  // bad usage, said on standard error: exit 2
};

Parsed ParseCommandLine(int argc, char** argv, CommandLine* line);
