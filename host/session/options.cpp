// The command line, read with CLI11: every option explained by --help, and
// anything that doesn't fit refused before a session runs.
#include "host/session/options.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>

#include "host/base/text.h"
#include "host/files/files.h"
#include "shell/command_block.h"

namespace {

// The largest side of a picture: 16384 pixels, cairo's own limit of 32767
// well away.
constexpr int kMaxPictureSide = 16384;

const char kUsage[] =
    "usage: xphost [--registry FILE.reg] [--out FILE.{dxf,svg,png,txt}] SESSION [SESSION ...]\n"
    "       xphost --import FILE.nc [--out FILE] [OPTIONS] [SESSION ...]\n"
    "xphost --help lists the options.\n";

const char kDescription[] =
    "The stand-in CAD host of the ncxp module. It replays sessions (scripts of what an\n"
    "operator does) and prints their transcript, or, with --import, converts an NC program\n"
    "into a drawing.";

// The shortest text that reads back as `value`: "5e-324", not its 309
// digits in full.
std::string ShortestText(double value) {
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, value);
    if (strtod(text, nullptr) == value) break;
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
  if (!in || !in.read(head, sizeof head).gcount()) return false;
  std::string first(head, static_cast<size_t>(in.gcount()));
  first = first.substr(0, first.find('\n'));
  if (first.compare(0, 3, "\xEF\xBB\xBF") == 0) first.erase(0, 3);
  size_t at = first.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  char c = first[at];
  return c == '%' || c == 'N' || c == 'G' || c == 'O' || c == '(';
}

void Refuse(const std::string& message) {
  fprintf(stderr, "xphost: %s (xphost --help lists the options)\n", message.c_str());
}

// The options of both modes: the sessions, the registry, the output.
void AddHostOptions(CLI::App* app, CommandLine* line, std::string* size) {
  app->add_option("sessions", line->sessions,
                  "session files to replay in turn, - for standard input")
      ->type_name("SESSION");
  app->add_option("--registry", line->registry,
                  "the host's registry, read at start (missing: empty); written back\n"
                  "after sessions, after --import only with --save-registry")
      ->type_name("FILE.reg");
  app->add_option("--out", line->out, "save the drawing at the end: .txt, .dxf, .svg, .png or .html")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string& path) {
            std::string reason;
            return CanSaveAs(path, &reason) ? std::string() : reason;
          },
          "", "drawing file"));
  app->add_option("--chord-tolerance", line->chordTolerance,
                  "how far the chords of curves read from a DXF drawing may stray\n"
                  "(default: 1/10000 of the drawing's extent)")
      ->type_name("T")
      ->check(PositiveNumber());
  app->add_flag("--plain", line->plain,
                "pictures without their bearings (origin mark, scale bar, caption)");
  app->add_option("--size", *size, "the size of a picture in pixels (default: 1200 wide)")
      ->type_name("W[xH]")
      ->check(CLI::Validator(
          [](std::string& text) {
            int w = 0, h = 0;
            char rest = 0;
            int n = sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest);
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
  int32_t divisor = 0;
  std::string ij;
  float textHeight = 0;
  CLI::Option* divisorOption = nullptr;
  CLI::Option* ijOption = nullptr;
  CLI::Option* textHeightOption = nullptr;
};

// The converter's options: a group of their own, which only --import allows.
CLI::Option_group* AddImportOptions(CLI::App* app, CommandLine* line, GivenValues* given) {
  CLI::Option_group* convert = app->add_option_group("Import", "converting an NC program");
  convert->add_option("--import", line->import, "import this NC program, as ISO would")
      ->type_name("FILE.nc");
  convert->add_flag("--stop-on-error", line->stopOnError,
                    "stop at the first bad line (exit 3) instead of reading on");
  convert->add_flag("--transcript", line->transcript,
                    "print the transcript of the run, as for sessions");
  convert->add_flag("-q,--quiet", line->quiet, "no summary on standard error");
  convert->add_flag("--save-registry", line->saveRegistry,
                    "write the settings back to --registry when the run succeeded");
  given->divisorOption = convert
                             ->add_option("--divisor", given->divisor,
                                          "divide numbers written without a decimal point by N\n"
                                          "(default 1000; 1 when 10 means 10 mm)")
                             ->type_name("N")
                             ->check(CLI::Range(1, INT32_MAX).description(""));
  std::optional<bool>* lineNumbers = &line->settings.lineNumbers;
  // The last of the two on the command line wins.
  convert
      ->add_flag_callback(
          "--line-numbers", [lineNumbers] { *lineNumbers = true; },
          "label each block with its line number where its move ends")
      ->trigger_on_parse();
  convert
      ->add_flag_callback(
          "--no-line-numbers", [lineNumbers] { *lineNumbers = false; }, "no line numbers")
      ->trigger_on_parse();
  given->ijOption =
      convert
          ->add_option("--ij", given->ij,
                       "I and J of arcs: relative to the arc's start, or absolute")
          ->type_name("relative|absolute")
          ->check(CLI::IsMember({"relative", "absolute"}).description(""));
  convert
      ->add_option("--rules", line->settings.rules,
                   "take the colour and dot rules from this settings file")
      ->type_name("FILE.reg");
  given->textHeightOption =
      convert
          ->add_option("--text-height", given->textHeight,
                       "the drawing's current text height, also given to the\n"
                       "line numbers of the import")
          ->type_name("H")
          ->check(PositiveNumber());
  return convert;
}

// What the parse can't check: the values given, an option of the import
// without --import, a program given as a session.
bool CheckParsed(const CLI::Option_group& convert, const GivenValues& given, CommandLine* line) {
  if (given.divisorOption->count() > 0) line->settings.divisor = given.divisor;
  if (given.ijOption->count() > 0) line->settings.relativeIJ = given.ij == "relative";
  if (given.textHeightOption->count() > 0) line->textHeight = given.textHeight;
  if (line->textHeight && !std::isfinite(*line->textHeight)) {
    Refuse("--text-height: a finite height above 0");
    return false;
  }
  if (line->import.empty()) {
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
  for (const std::string& session : line->sessions) {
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

Parsed ParseCommandLine(int argc, char** argv, CommandLine* line) {
  if (argc <= 1) {
    fputs(kUsage, stderr);
    return Parsed::kUsage;
  }
  CLI::App app(kDescription, "xphost");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag(
      "--version",
      std::string("xphost ") + XP_MODULE_VERSION_TEXT + " (the ncxp module's commands)",
      "print the version and exit");
  app.get_formatter()->column_width(30);
  std::string size;
  AddHostOptions(&app, line, &size);
  GivenValues given;
  const CLI::Option_group* convert = AddImportOptions(&app, line, &given);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    fputs(app.help().c_str(), stdout);
    return Parsed::kDone;
  } catch (const CLI::CallForVersion& e) {
    printf("%s\n", e.what());
    return Parsed::kDone;
  } catch (const CLI::ParseError& e) {
    Refuse(e.what());
    return Parsed::kUsage;
  }
  if (!size.empty()) sscanf(size.c_str(), "%dx%d", &line->pictureWidth, &line->pictureHeight);
  return CheckParsed(*convert, given, line) ? Parsed::kRun : Parsed::kUsage;
}
