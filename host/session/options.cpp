// The command line, read with CLI11: every option explained by --help, and
// anything that doesn't fit refused before a session runs.
#include "host/session/options.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/files/files.h"
#include "host/session/file_kinds.h"
#include "host/session/rule_words.h"
#include "shell/command_block.h"

namespace {

// The largest side of a picture: 16384 pixels, cairo's own limit of 32767
// well away.
constexpr int kMaxPictureSide = 16384;

// Printed at the head of the help, and by itself when xphost is started without arguments.
const char kUsageLines[] =
    "Usage: xphost --import FILE.nc [--out FILE.{png,svg,dxf,txt}] [OPTIONS] [SESSION ...]\n"
    "       xphost --import FILE.nc ... --out-dir DIR --format EXT[,EXT...] [OPTIONS]\n"
    "       xphost --open FILE.dxf [--explode] --out FILE [OPTIONS]\n"
    "       xphost [--registry FILE.reg] [--out FILE] SESSION ...\n";

const char kDescription[] =
    "xphost converts NC milling programs into drawings, as the ncxp module's ISO command\n"
    "imports them in the CAD host, and DXF drawings into pictures. It also replays\n"
    "sessions: scripts of what an operator does in the host, with their transcript.";

const char kExamples[] =
    "Examples:\n"
    "  xphost --import part.nc --out part.png\n"
    "  xphost --import parts/*.nc --out-dir drawings --format png,dxf\n"
    "  xphost --import part.nc --divisor 1 --color-rule G81..G80=green --out part.dxf\n"
    "  xphost --open drawing.dxf --explode --out drawing.svg\n"
    "\n"
    "Exit status: 0 done; 1 an input can't be read, an output can't be written or a\n"
    "session failed; 2 bad usage, refused before anything runs; 3 --stop-on-error\n"
    "stopped the import at a bad line.";

// The help leads with its usage, the converter's forms first, then what
// xphost is.
class UsageFormatter : public CLI::Formatter {
 public:
  // The description is printed here, below the usage, which is why make_description leaves it out
  // for the app itself.
  std::string make_usage(const CLI::App*, std::string) const override {
    return std::string(kUsageLines) + "\n" + kDescription + "\n";
  }
  // Only the app itself has no parent. Its description is already in the usage text and would
  // otherwise appear twice; the option groups do have a parent and keep theirs.
  std::string make_description(const CLI::App* app) const override {
    return app->get_parent() ? CLI::Formatter::make_description(app) : std::string();
  }
};

// The shortest text that reads back as `value`: "5e-324", not its 309
// digits in full.
std::string ShortestText(double value) {
  char text[32];
  // Digits are added until the text reads back as the same value; 0.5 stops at the first try with
  // "0.5". Seventeen significant digits are enough for any finite double, so the last try gives an
  // exact text at the latest.
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, value);
    if (strtod(text, nullptr) == value) break;
  }
  return text;
}

// The same for a setting kept as a 32-bit float: "0.2", not
// "0.20000000298023224".
std::string ShortestText(float value) {
  char text[32];
  // Nine significant digits are enough for a float. The text has to be read back with strtof: 0.2f
  // gives "0.2" at the first digit, but strtod would read that as a slightly different double and
  // the loop would go on to longer texts.
  for (int digits = 1; digits <= 9; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (strtof(text, nullptr) == value) break;
  }
  return text;
}

// A number from the smallest normal double up, as CLI11's PositiveNumber
// takes it, with the range said in short numbers when it is refused.
CLI::Validator PositiveNumber() {
  return CLI::Validator(
      [](std::string& text) {
        constexpr double kLowest = std::numeric_limits<double>::min();
        constexpr double kHighest = std::numeric_limits<double>::max();
        double value = 0;
        bool converted = CLI::detail::lexical_cast(text, value);
        // In CLI11 an empty string means the value is accepted. NaN fails both comparisons and
        // infinity lies above the highest double. The range is that of a double even where the
        // option is a float, so 1e39 passes here; CheckExplode and CheckParsed test the converted
        // floats for being finite.
        if (converted && value >= kLowest && value <= kHighest) return std::string();
        return "Value " + text + " not in range " + ShortestText(kLowest) + " to " +
               ShortestText(kHighest);
      },
      "");
}

// The first line of a file looks like an NC program: it starts with %, N, G,
// O or ( (a session's lines start with a lower-case word or #). Only the
// file's first bytes are read: it may be a device without end; and only of
// a regular file: the bytes of a pipe or FIFO are the session's, read once.
bool LooksLikeProgram(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  char head[4096];
  // A file shorter than the buffer makes read() fail although its bytes were read, so the count of
  // bytes decides, not the state of the stream. An empty file counts as no program.
  if (!in || !in.read(head, sizeof head).gcount()) return false;
  std::string first(head, static_cast<size_t>(in.gcount()));
  first = first.substr(0, first.find('\n'));
  // A UTF-8 byte order mark would otherwise stand where the first character is looked for.
  if (first.compare(0, 3, "\xEF\xBB\xBF") == 0) first.erase(0, 3);
  size_t at = first.find_first_not_of(" \t");
  // Only the first line is judged: if it is blank the file passes as a session, whatever follows.
  if (at == std::string::npos) return false;
  char c = first[at];
  return c == '%' || c == 'N' || c == 'G' || c == 'O' || c == '(';
}

// Only prints the reason. The caller still has to return false, or Parsed::kUsage, to stop the
// run.
void Refuse(const std::string& message) {
  fprintf(stderr, "xphost: %s (xphost --help lists the options)\n", message.c_str());
}

// The explode settings, as EXPLOPT's fields; the defaults said are those
// of a registry that holds none.
void AddExplodeOptions(CLI::Option_group* app, CommandLine::Explode* given) {
  // The setters run only for options that were given, so the settings not named on the command
  // line stay unset. They hold the `given` pointer, which must therefore stay valid until the
  // parse is over.
  app->add_option_function<int32_t>(
         "--segments", [given](int32_t n) { given->segments = n; },
         "explode by number: N segments a curve (default " +
             std::to_string(kDefaultExplodeOptions.segmentCount) + ", when chosen)")
      ->type_name("N")
      ->check(CLI::Range(1, INT32_MAX).description(""));
  app->add_option_function<float>(
         "--segment-length", [given](float length) { given->segmentLength = length; },
         "explode by length: segments of about L (the default, " +
             ShortestText(kDefaultExplodeOptions.segmentLength) + ")")
      ->type_name("L")
      ->check(PositiveNumber());
  // Zero is allowed here, unlike for the segment length, where PositiveNumber refuses it.
  app->add_option_function<float>(
         "--node-tolerance", [given](float tolerance) { given->tolerance = tolerance; },
         "remove the nodes within T of a straight chord (the default, at " +
             ShortestText(kDefaultExplodeOptions.tolerance) + ")")
      ->type_name("T")
      ->check(CLI::NonNegativeNumber.description(""));
  app->add_flag("--keep-nodes", given->keepNodes, "keep every node the explode samples");
}

// The options of both modes: the output and its pictures, the sessions and
// the registry.
void AddHostOptions(CLI::App* root, CommandLine* line, std::string* size) {
  CLI::Option_group* app = root->add_option_group("Drawings", "the output, and drawings to convert");
  CLI::Option_group* sessions = root->add_option_group(
      "Sessions", "replaying sessions, and the settings every run starts from");
  // This option has no dashes, so it collects the names that no other option takes. With
  // --out-dir, TakePrograms later moves them to the programs.
  sessions
      ->add_option("sessions", line->sessions,
                   "session files to replay in turn (after --import: once the\n"
                   "program is imported), - for standard input")
      ->type_name("SESSION");
  sessions
      ->add_option("--registry", line->registry,
                   "the host's registry, read at start (missing: empty); written back\n"
                   "after sessions, after --import only with --save-registry")
      ->type_name("FILE.reg");
  app->add_option("--out", line->out, "save the drawing at the end: .txt, .dxf, .svg, .png or .html")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string& path) {
            std::string reason;
            // "-" has no ending that CanSaveAs could judge, so it is let through here, and
            // TakePrograms then insists on exactly one --format.
            if (path == "-") return std::string();  // standard output, in the --format
            return CanSaveAs(path, &reason) ? std::string() : reason;
          },
          "", "drawing file"));
  app->add_option("--open", line->open,
                  "convert this DXF drawing, as a session's open and save do")
      ->type_name("FILE.dxf");
  app->add_flag("--explode", line->explode,
                "with --open: explode every curve into polylines (EXPL, with the\n"
                "explode settings of --registry and the four options below)");
  AddExplodeOptions(app, &line->explodeSettings);
  app->add_option("--chord-tolerance", line->chordTolerance,
                  "how far the chords of curves read from a DXF drawing may stray\n"
                  "(default: 1/10000 of the drawing's extent)")
      ->type_name("T")
      ->check(PositiveNumber());
  app->add_flag("--plain", line->plain,
                "pictures without their bearings (origin mark, scale bar, caption)");
  // The size is kept as text: the check here only tests it, and ParseCommandLine reads the numbers
  // into the command line after the parse.
  app->add_option("--size", *size, "the size of a picture in pixels (default: 1200 wide)")
      ->type_name("W[xH]")
      ->check(CLI::Validator(
          [](std::string& text) {
            int w = 0, h = 0;
            char rest = 0;
            // The result is the number of items read: 800 gives 1 and 800x600 gives 2. A character
            // after a full W x H is read into `rest`, so 800x600p gives 3 and is refused.
            int n = sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest);
            // The height is tested only when two numbers were read; with a width alone `h` is
            // still 0 and would fail.
            bool fits = (n == 1 || n == 2) && w > 0 && w <= kMaxPictureSide &&
                        (n == 1 || (h > 0 && h <= kMaxPictureSide));
            return fits ? std::string()
                        : "a width, or a width x height, of 1 to " +
                              std::to_string(kMaxPictureSide) + " pixels";
          },
          "", "picture size"));
}

// The import options that apply only when given: their values as parsed,
// into the command line once the parse is over.
struct GivenValues {
  std::string formats;
  // This 0 is only a placeholder, outside the range --divisor accepts. CheckParsed copies the
  // value only when the option was given, so the 0 goes no further.
  int32_t divisor = 0;
  std::string ij;
  float textHeight = 0;
  // These pointers tell a value that was given from a default, by way of count(). The options
  // belong to the CLI::App, so they may be used only while it lives.
  CLI::Option* divisorOption = nullptr;
  CLI::Option* ijOption = nullptr;
  CLI::Option* textHeightOption = nullptr;
};

// The converter's options: a group of their own, which only --import allows.
CLI::Option_group* AddImportOptions(CLI::App* app, CommandLine* line, GivenValues* given) {
  CLI::Option_group* convert =
      app->add_option_group("Converting a program", "an NC program into a drawing, or several");
  // Each --import takes a single name. Without allow_extra_args(false) a list option would also
  // swallow the names after it, and in `--import part.nc after.txt` the session would be taken for
  // a program.
  convert
      ->add_option("--import", line->imports,
                   "import this NC program, as ISO would; - reads it from standard\n"
                   "input. Several (repeated, or named after it with --out-dir) are\n"
                   "converted side by side")
      ->type_name("FILE.nc")
      ->allow_extra_args(false);
  convert
      ->add_option("--out-dir", line->outDir,
                   "write each program's drawing into DIR/NAME.EXT, one for each --format")
      ->type_name("DIR");
  // Kept as one text here; TakeFormats splits it at the commas and refuses unknown names.
  convert
      ->add_option("--format", given->formats,
                   "the formats of --out-dir, or of --out - (standard output):\n"
                   "txt, dxf, svg, png, separated by commas")
      ->type_name("EXT[,EXT...]");
  convert
      ->add_option("-j,--jobs", line->jobs,
                   "how many programs to convert at once (default: one for each core)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""));
  // A child of the batch: which of the programs it converts.
  convert->add_option("--batch-item", line->batchItem)->group("")->check(CLI::NonNegativeNumber);
  convert->add_flag("--stop-on-error", line->stopOnError,
                    "stop at the first bad line (exit 3) instead of reading on");
  convert->add_flag("--transcript", line->transcript,
                    "print the transcript of the run, as for sessions");
  convert->add_flag("-q,--quiet", line->quiet, "no summary on standard error");
  convert->add_flag("--json", line->json,
                    "the summary as JSON too, one object a program (a line each), on\n"
                    "standard output; --json=FILE writes them into FILE instead");
  // --json=FILE, as the parse is given it (see ParseCommandLine).
  convert->add_option("--json-file", line->jsonFile)->group("");
  convert->add_flag("--save-registry", line->saveRegistry,
                    "write the settings back to --registry when the run succeeded");
  // The check leaves only the two words, so comparing with "flat" settles it: anything else that
  // gets this far is "named".
  convert
      ->add_option_function<std::string>(
          "--layers", [line](const std::string& kind) { line->flatLayers = kind == "flat"; },
          "named: rapid, feed, labels, dots and holes each on a layer (the default);\n"
          "flat: all on the drawing's current layer, as ISO puts them")
      ->type_name("named|flat")
      ->check(CLI::IsMember({"named", "flat"}).description(""));
  // The range starts at 1, so a divisor of 0 is refused by the parse itself.
  given->divisorOption = convert
                             ->add_option("--divisor", given->divisor,
                                          "divide numbers written without a decimal point by N\n"
                                          "(default 1000; 1 when 10 means 10 mm)")
                             ->type_name("N")
                             ->check(CLI::Range(1, INT32_MAX).description(""));
  // Neither flag given leaves this optional unset, which is a third state beside true and false.
  // The callbacks copy the pointer, so the command line must outlive the parse.
  std::optional<bool>* lineNumbers = &line->settings.lineNumbers;
  // The last of the two on the command line wins.
  convert
      ->add_flag_callback(
          "--line-numbers", [lineNumbers] { *lineNumbers = true; },
          "label each block with its line number where its move ends\n"
          "(the default)")
      ->trigger_on_parse();
  // trigger_on_parse runs each callback as its flag is met. Otherwise CLI11 would run them after
  // the parse in the order the options were added, and --no-line-numbers would win even when typed
  // first.
  convert
      ->add_flag_callback(
          "--no-line-numbers", [lineNumbers] { *lineNumbers = false; }, "no line numbers")
      ->trigger_on_parse();
  given->ijOption =
      convert
          ->add_option("--ij", given->ij,
                       "I and J of arcs: relative to the arc's start (the default),\n"
                       "or absolute")
          ->type_name("relative|absolute")
          ->check(CLI::IsMember({"relative", "absolute"}).description(""));
  convert
      ->add_option("--rules", line->settings.rules,
                   "take the colour and dot rules from this settings file (.reg),\n"
                   "or from a rules text: one rule a line, color RULE or dot RULE")
      ->type_name("FILE");
  // Rules are collected here as plain text, in the order typed; CheckParsed tries them out once
  // the parse is over. Each --color-rule takes one rule, so a session named after it isn't read as
  // a second.
  convert
      ->add_option("--color-rule", line->settings.colorRules,
                   "a colour rule, repeated for more: START[+START]..END[,END,END]=COLOUR\n"
                   "(T1..T3=green); given, they are the colour rules, in order")
      ->type_name("RULE")
      ->allow_extra_args(false);
  convert
      ->add_option("--dot-rule", line->settings.dotRules,
                   "a dot rule, at most two: CODE[@RADIUS]=COLOUR (T@0.5=magenta;\n"
                   "radius default 0.5); given, they are the dot rules")
      ->type_name("RULE")
      ->allow_extra_args(false);
  convert
      ->add_option("--dialect", line->dialect,
                   "read the program as ISO does in the CAD host (module), as today's\n"
                   "controllers do (ngc), or as its constructs call for (auto, the default)")
      ->type_name("module|ngc|auto")
      ->check(CLI::IsMember({"module", "ngc", "auto"}).description(""));
  // Parsed into GivenValues, not straight into the command line, whose height has to stay unset
  // when the option is absent.
  given->textHeightOption =
      convert
          ->add_option("--text-height", given->textHeight,
                       "the drawing's current text height, also given to the\n"
                       "line numbers of the import (default: fitted to the\n"
                       "drawing; 1 keeps the import's own)")
          ->type_name("H")
          ->check(PositiveNumber());
  return convert;
}

// ".png" for "png" or ".PNG", empty for an ending no save writes.
std::string FormatEnding(std::string name) {
  if (!name.empty() && name[0] == '.') name.erase(0, 1);
  std::string ending = "." + name, why;
  // CanSaveAs judges the ending on a made-up file name, so --format and --out accept endings by
  // the same test. A lone "." leaves an empty name and is refused.
  return !name.empty() && CanSaveAs("x" + ending, &why) ? ending : std::string();
}

bool TakeFormats(const std::string& list, CommandLine* line) {
  // The bound is <= so that an empty name at the end is seen: for "png," the second round starts
  // at 4, the list's size, and refuses the empty name. For "png,dxf" the rounds start at 0 and 4,
  // and the next start, 8, is past the size of 7 and ends the loop.
  for (size_t at = 0; at <= list.size();) {
    size_t comma = std::min(list.find(',', at), list.size());
    std::string ending = FormatEnding(list.substr(at, comma - at));
    if (ending.empty()) {
      Refuse("--format: " + list.substr(at, comma - at) + " is no format (txt, dxf, svg, png)");
      return false;
    }
    // A format named twice is kept once, at its first place in the order.
    if (std::find(line->formats.begin(), line->formats.end(), ending) == line->formats.end()) {
      line->formats.push_back(ending);
    }
    at = comma + 1;
  }
  return true;
}

// The programs of the run: one, as `import`; several, or any with
// --out-dir, a batch, in which the names after the options are programs
// too (without --out-dir they are sessions).
bool TakePrograms(const GivenValues& given, CommandLine* line) {
  // The formats are split first because the rules below count them.
  if (!given.formats.empty() && !TakeFormats(given.formats, line)) return false;
  if (!line->outDir.empty()) {
    // The loose names go after those given with --import. With --out-dir, `--import a.nc b.nc
    // c.nc` becomes the programs a.nc, b.nc, c.nc in that order, and no session is left to replay.
    line->imports.insert(line->imports.end(), line->sessions.begin(), line->sessions.end());
    line->sessions.clear();
    if (line->imports.empty()) {
      Refuse("--out-dir: no program to convert (--import FILE.nc ...)");
      return false;
    }
    if (line->formats.empty()) {
      Refuse("--out-dir needs --format, the formats to write (png,dxf,...)");
      return false;
    }
    if (!line->out.empty()) {
      Refuse("--out and --out-dir: one or the other");
      return false;
    }
  } else if (line->imports.size() > 1) {
    // Without --out-dir a run has one output at most, so there would be nowhere to put a second
    // program's drawing.
    Refuse("several programs to convert need --out-dir DIR and --format EXT[,EXT...]");
    return false;
  } else if (line->out == "-" ? line->formats.size() != 1 : !line->formats.empty()) {
    // Without --out-dir, formats serve only to name the kind of drawing sent to standard output,
    // and exactly one is needed. So `--out - --format png,dxf` is refused for having two, and
    // `--out part.png --format png` because the file's ending already says it.
    Refuse(line->out == "-" ? "--out - needs --format, one format for standard output"
                            : "--format goes with --out-dir or --out -");
    return false;
  }
  if (!line->outDir.empty() && line->saveRegistry) {
    Refuse("--save-registry and --out-dir: the programs of a batch leave the registry as it is");
    return false;
  }
  // The item counts from 0 in the joined list of programs, so this test has to come after the
  // loose names were moved there. It also keeps the index in range for whoever uses it later.
  if (line->batchItem >= 0 && static_cast<size_t>(line->batchItem) >= line->imports.size()) {
    Refuse("--batch-item: no such program");
    return false;
  }
  // `import` names the program of a single conversion. In a batch it is not set here.
  if (line->outDir.empty() && !line->imports.empty()) line->import = line->imports[0];
  // The drawing and the transcript would be mixed in one stream, and the drawing could not be read
  // back.
  if (line->out == "-" && line->transcript) {
    Refuse("--transcript and --out -: the drawing alone goes to standard output");
    return false;
  }
  return true;
}

// --open converts a drawing: no program beside it, and of the converter's
// options only those that don't concern the import.
bool CheckOpen(const CLI::Option_group& convert, const CommandLine& line) {
  if (line.explode && line.open.empty()) {
    Refuse("--explode goes with --open");
    return false;
  }
  if (line.open.empty()) return true;
  if (!line.imports.empty()) {
    Refuse("--open and --import: a drawing or a program, one at a time");
    return false;
  }
  // Going through the whole group means that an option added to the converter later is refused
  // with --open until it is named in the list below.
  for (const CLI::Option* option : convert.get_options()) {
    // --json=FILE reaches the parser as --json-file, so both names have to be let through.
    // --format is shared because `--out -` needs it for a drawing too.
    bool shared = option->check_name("--transcript") || option->check_name("--quiet") ||
                  option->check_name("--format") || option->check_name("--json") ||
                  option->check_name("--json-file");
    if (option->count() == 0 || shared) continue;
    Refuse(option->get_name() + " goes with --import, not --open");
    return false;
  }
  return true;
}

// The explode settings go with a drawing to convert, or a program whose
// sessions may explode; one way to explode, and nodes kept or removed.
bool CheckExplode(const CommandLine& line) {
  const CommandLine::Explode& given = line.explodeSettings;
  if (!given.Given()) return true;
  if (line.open.empty() && line.imports.empty()) {
    Refuse("the explode options go with --open or --import (a session's settings are EXPLOPT's)");
    return false;
  }
  // What is tested is whether each setting was given, not its value: a --node-tolerance of 0 still
  // clashes with --keep-nodes below.
  if (given.segments && given.segmentLength) {
    Refuse("--segments and --segment-length: explode by number or by length, one of them");
    return false;
  }
  if (given.keepNodes && given.tolerance) {
    Refuse("--keep-nodes and --node-tolerance: nodes kept, or removed within a tolerance");
    return false;
  }
  // The validators accept the range of a double, but the settings are floats: 1e39 passes the
  // parse and is infinite once converted. A setting that wasn't given is not dereferenced and
  // counts as finite.
  bool finite = (!given.segmentLength || std::isfinite(*given.segmentLength)) &&
                (!given.tolerance || std::isfinite(*given.tolerance));
  if (!finite) Refuse("--segment-length, --node-tolerance: a number that fits a 32-bit float");
  return finite;
}

// --json on standard output leaves it to the JSON alone.
bool CheckJson(CommandLine* line) {
  // --json=- means the same as a bare --json, so the name is cleared before the next line would
  // take it for a file.
  if (line->jsonFile == "-") line->jsonFile.clear(), line->json = true;
  if (!line->jsonFile.empty()) line->json = true;
  // Beyond this point the JSON goes to standard output, so a drawing or a transcript sent there as
  // well is refused. With a file name there is no clash.
  if (!line->json || !line->jsonFile.empty()) return true;
  if (line->out == "-") {
    Refuse("--json and --out -: standard output holds one of them (--json=FILE writes a file)");
    return false;
  }
  if (line->transcript) {
    Refuse("--json and --transcript: standard output holds one of them (--json=FILE writes a file)");
    return false;
  }
  return true;
}

// What the parse can't check: the values given, an option of the import
// without --import, a program given as a session.
bool CheckParsed(const CLI::Option_group& convert, const GivenValues& given, CommandLine* line) {
  // Only values that were given are copied, so a setting left out stays unset and isn't replaced
  // by the placeholder in GivenValues.
  if (given.divisorOption->count() > 0) line->settings.divisor = given.divisor;
  if (given.ijOption->count() > 0) line->settings.relativeIJ = given.ij == "relative";
  if (given.textHeightOption->count() > 0) line->textHeight = given.textHeight;
  // As with the explode settings, a height such as 1e39 passes PositiveNumber as a double but is
  // infinite as a float.
  if (line->textHeight && !std::isfinite(*line->textHeight)) {
    Refuse("--text-height: a finite height above 0");
    return false;
  }
  // This comes before the other checks because it settles which names are programs and which are
  // sessions, and they all go by those two lists.
  if (!TakePrograms(given, line)) return false;
  if (!CheckOpen(convert, *line) || !CheckExplode(*line) || !CheckJson(line)) return false;
  // The rules are applied to a throwaway copy of the defaults, just to have a bad one refused
  // before the run starts; the result is dropped.
  ImportOptions scratch = kDefaultImportOptions;
  std::string wrong;
  if (!ApplyRuleWords(line->settings.colorRules, line->settings.dotRules, &scratch, &wrong)) {
    Refuse("rules: " + wrong);
    return false;
  }
  if (line->imports.empty() && line->open.empty()) {
    // With neither a program nor a drawing this is a plain replay of sessions, where the
    // converter's options would have no effect; the first one given is named in the refusal.
    for (const CLI::Option* option : convert.get_options()) {
      if (option->count() == 0 || option->check_name("--import")) continue;
      Refuse(option->get_name() + " goes with --import");
      return false;
    }
    if (line->sessions.empty()) {
      Refuse("no session to replay and no --import");
      return false;
    }
  }
  for (const std::string& program : line->imports) {
    std::string kind = KnownOtherKind(program);
    // An empty kind means the file wasn't recognised as something else, and it goes on as a
    // program.
    if (kind.empty()) continue;
    // The hint to use --open is added only for a DXF whose kind doesn't say binary; other kinds
    // get the plain refusal.
    bool drawing = kind.find("DXF") != std::string::npos;
    fprintf(stderr, "xphost: %s is %s, not an NC program%s\n", program.c_str(), kind.c_str(),
            drawing && kind.find("binary") == std::string::npos
                ? (": convert it with\n  xphost --open " + program + " --out drawing.png").c_str()
                : "");
    return false;
  }
  for (const std::string& session : line->sessions) {
    // "-" stands for standard input, not for a file, so there is no path to look at.
    if (session != "-" && LooksLikeProgram(session)) {
      fprintf(stderr,
              "xphost: %s looks like an NC program, not a session: import it with\n"
              "  xphost --import %s --out drawing.png\n",
              session.c_str(), session.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

// The release's version, which the build writes from VERSION and the commit.
extern const char kReleaseVersion[];

// Returns kDone when help or version was printed and nothing is left to run, kUsage when the
// reason for a refusal is already on stderr, and kRun when `line` is complete. The options write
// into `line` as they are parsed, so after kUsage it may be half filled and should not be used.
Parsed ParseCommandLine(int argc, char** argv, CommandLine* line) {
  if (argc <= 1) {
    fprintf(stderr, "%sxphost --help lists the options.\n", kUsageLines);
    return Parsed::kUsage;
  }
  CLI::App app(kDescription, "xphost");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag(
      "--version",
      std::string("xphost ") + kReleaseVersion + " (the ncxp module's commands, version " +
          XP_MODULE_VERSION_TEXT + ")",
      "print the version and exit");
  auto formatter = std::make_shared<UsageFormatter>();
  formatter->column_width(30);
  app.formatter(formatter);
  app.footer(kExamples);
  // The options hold pointers to `size` and `given`, so both must live until the parse is over.
  std::string size;
  GivenValues given;
  const CLI::Option_group* convert = AddImportOptions(&app, line, &given);
  AddHostOptions(&app, line, &size);
  // --json=FILE names its file; a bare --json takes no value, or it would
  // take the program or session after it for its file and write over it.
  std::vector<std::string> args;
  // CLI11 takes a vector of arguments in reverse order, last one first, so the loop runs
  // backwards; argv[0], the program's name, is left out.
  for (int i = argc - 1; i >= 1; --i) {
    std::string arg = argv[i];
    if (arg.compare(0, 7, "--json=") == 0) {
      // The value is pushed before its option because the list is reversed: --json=run.json is
      // read by the parser as `--json-file run.json`.
      args.push_back(arg.substr(7));
      args.push_back("--json-file");
    } else {
      args.push_back(arg);
    }
  }
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // Help and version end the parse by throwing types derived from ParseError, so their handlers
    // must stand before the general one, or asking for help would be refused as bad usage.
    fputs(app.help().c_str(), stdout);
    return Parsed::kDone;
  } catch (const CLI::CallForVersion& e) {
    printf("%s\n", e.what());
    return Parsed::kDone;
  } catch (const CLI::ParseError& e) {
    Refuse(e.what());
    return Parsed::kUsage;
  }
  // The text has passed the check of --size by now. With a width alone the second number isn't
  // read, and pictureHeight keeps the value it had.
  if (!size.empty()) sscanf(size.c_str(), "%dx%d", &line->pictureWidth, &line->pictureHeight);
  // CheckParsed asks the options how often they were given, so it has to run here, while `app`,
  // which owns them, still exists.
  return CheckParsed(*convert, given, line) ? Parsed::kRun : Parsed::kUsage;
}
