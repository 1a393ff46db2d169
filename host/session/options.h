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
  // The converter for drawings: --open FILE.dxf, with --explode.
  std::string open;
  bool explode = false;
  // What goes into the stored explode settings, as EXPLOPT stores them;
  // each applies only when given.
  struct Explode {
    std::optional<int32_t> segments;     // --segments N: by number
    std::optional<float> segmentLength;  // --segment-length L: by length
    std::optional<float> tolerance;      // --node-tolerance T: nodes removed
    bool keepNodes = false;              // --keep-nodes
    bool Given() const { return segments || segmentLength || tolerance || keepNodes; }
  } explodeSettings;
  // --json: the summary as JSON on standard output; --json=FILE into FILE.
  bool json = false;
  std::string jsonFile;
  // The converter: --import FILE.nc and what goes with it.
  std::string import;
  // Several programs at once: every --import, and with --out-dir the
  // programs named after them; each converted into OUT/NAME.EXT of every
  // --format by a child process of its own, -j at a time.
  std::vector<std::string> imports;
  std::string outDir;
  std::vector<std::string> formats;  // endings with their point: ".png"
  int jobs = 0;                      // 0: one for each core
  int batchItem = -1;                // in a child: the index of its program
  std::vector<std::string> alsoOut;  // outputs after `out` (a child's formats)
  bool stopOnError = false;
  bool transcript = false;
  bool quiet = false;
  bool saveRegistry = false;
  bool flatLayers = false;  // --layers flat: all on the current layer
  // What goes into the stored import settings; each applies only when given.
  struct Settings {
    std::optional<int32_t> divisor;
    std::optional<bool> lineNumbers;
    std::optional<bool> relativeIJ;
    std::string rules;  // --rules FILE: a .reg file or a rules text
    std::vector<std::string> colorRules;  // --color-rule, in order
    std::vector<std::string> dotRules;    // --dot-rule
    bool Given() const {
      return divisor || lineNumbers || relativeIJ || !rules.empty() || !colorRules.empty() ||
             !dotRules.empty();
    }
  } settings;
  std::optional<float> textHeight;  // the drawing's, and the line numbers'
  std::string dialect = "auto";     // --dialect module|ngc|auto
};

// Where the run writes its drawing: `out`, then `alsoOut`; none without
// --out. "-" is standard output.
inline std::vector<std::string> OutputsOf(const CommandLine& line) {
  std::vector<std::string> outputs;
  if (line.out.empty()) return outputs;
  outputs.push_back(line.out);
  outputs.insert(outputs.end(), line.alsoOut.begin(), line.alsoOut.end());
  return outputs;
}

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
