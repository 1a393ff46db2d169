#include "host/session/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/base/text.h"
#include "host/base/threads.h"
#include "host/platform/spawn.h"
#include "host/session/json_report.h"
#include "host/session/summary_words.h"

#ifdef _WIN32
#include <direct.h>
#endif

namespace {

const auto batchStart = std::chrono::steady_clock::now();

// The line a child ends its standard error with: this mark, then its
// figures. The batch takes it away before it shows what the child said.
constexpr char kFiguresMark = '\x1e';

// Exit statuses from the best to the worst: done, stopped at a bad line,
// failed, refused.
int Severity(int status) {
  switch (status) {
    case kExitDone: return 0;
    case kExitStopped: return 1;
    case kExitFailed: return 2;
    case kExitUsage: return 3;
    default: return 2;  // ended otherwise: failed
  }
}

std::string Say(const std::string& message) { return "xphost: " + message + "\n"; }

// "part" for "dir/part.nc": the name of the program's outputs.
std::string StemOf(const std::string& program) {
  std::string name = BaseName(program);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string OutputOf(const CommandLine& line, size_t item, const std::string& ending) {
  std::string folder = line.outDir;
  if (folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
  return folder + StemOf(line.imports[item]) + ending;
}

// Refused before anything runs: standard input among them, or two programs
// whose outputs would have one name.
bool ProgramsFit(const CommandLine& line) {
  std::map<std::string, size_t> byStem;
  for (size_t i = 0; i < line.imports.size(); ++i) {
    const std::string& program = line.imports[i];
    if (program == "-") {
      fputs(Say("--import -: standard input can't be one of several programs").c_str(), stderr);
      return false;
    }
    auto taken = byStem.emplace(StemOf(program), i);
    if (!taken.second) {
      fputs(Say(line.imports[taken.first->second] + " and " + program + " would both write " +
                OutputOf(line, i, line.formats[0]))
                .c_str(),
            stderr);
      return false;
    }
  }
  return true;
}

// The output folder, made when it is not there.
bool OutputFolderReady(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    fputs(Say("cannot write into " + folder + ": " + std::strerror(ENOTDIR)).c_str(), stderr);
    return false;
  }
#ifdef _WIN32
  int made = _mkdir(folder.c_str());
#else
  int made = mkdir(folder.c_str(), 0777);
#endif
  if (made == 0) return true;
  fputs(Say("cannot make " + folder + ": " + std::strerror(errno)).c_str(), stderr);
  return false;
}

struct Conversion {
  ChildRun run;
  std::string startFailure;  // why the child could not be started
  bool done = false;
};

// What a child said, without its figures' line; its entities into
// *entities, its report (--json) into *report.
std::string Shown(const std::string& said, uint64_t* entities, std::string* report) {
  std::string shown;
  for (size_t at = 0; at < said.size();) {
    size_t end = said.find('\n', at);
    end = end == std::string::npos ? said.size() : end + 1;
    if (said[at] == kFiguresMark) {
      char* after = nullptr;
      *entities += std::strtoull(said.c_str() + at + 1, &after, 10);
      size_t from = static_cast<size_t>(after - said.c_str());
      size_t stop = said[end - 1] == '\n' ? end - 1 : end;
      if (from < stop && said[from] == ' ') report->assign(said, from + 1, stop - from - 1);
    } else {
      shown.append(said, at, end - at);
    }
    at = end;
  }
  return shown;
}

// The children, `jobs` at a time, each result marked done as it ends.
class Runner {
 public:
  Runner(std::vector<std::string> args, size_t count)
      : args_(std::move(args)), conversions_(count) {}

  void Start(unsigned jobs) {
    for (unsigned i = 0; i < jobs; ++i) {
      std::thread worker = TryThread([this] { Work(); });
      if (!worker.joinable()) break;
      workers_.push_back(std::move(worker));
    }
    if (workers_.empty()) Work();  // no thread to be had: one after another, here
  }
  // Waits for conversion `i` to end.
  const Conversion& Wait(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [&] { return conversions_[i].done; });
    return conversions_[i];
  }
  ~Runner() {
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  void Work() {
    for (;;) {
      size_t i;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= conversions_.size()) return;
        i = next_++;
      }
      std::vector<std::string> args = args_;
      args.push_back("--batch-item");
      args.push_back(std::to_string(i));
      Conversion result;
      if (!RunSelf(args, &result.run, &result.startFailure)) result.run.status = kExitFailed;
      std::lock_guard<std::mutex> lock(mutex_);
      conversions_[i] = std::move(result);
      conversions_[i].done = true;
      ended_.notify_all();
    }
  }

  const std::vector<std::string> args_;
  std::vector<Conversion> conversions_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ended_;
  size_t next_ = 0;
};

struct Totals {
  size_t converted = 0, stopped = 0, failed = 0;
  uint64_t entities = 0;
  int worst = kExitDone;

  void Add(int status) {
    if (status == kExitDone) ++converted;
    else if (status == kExitStopped) ++stopped;
    else ++failed;
    bool known = status == kExitDone || status == kExitStopped || status == kExitFailed ||
                 status == kExitUsage;
    if (Severity(status) > Severity(worst)) worst = known ? status : kExitFailed;
  }
};

// What a child that ended without a word of its own is said to have done.
std::string Unsaid(const std::string& program, const Conversion& conversion) {
  if (!conversion.startFailure.empty()) return Say(program + ": " + conversion.startFailure);
  if (conversion.run.status > 128) {
    return Say(program + ": the conversion was ended by signal " +
               std::to_string(conversion.run.status - 128));
  }
  return Say(program + ": the conversion ended with status " +
             std::to_string(conversion.run.status));
}

// The report of a conversion that gave none: it could not start, or it
// ended without its last line.
std::string UnsaidReport(const std::string& program, const Conversion& conversion,
                         const std::string& unsaid) {
  RunReport report;
  report.file = program;
  bool known = conversion.startFailure.empty() &&
               (conversion.run.status == kExitDone || conversion.run.status == kExitStopped ||
                conversion.run.status == kExitFailed || conversion.run.status == kExitUsage);
  report.status = known ? conversion.run.status : kExitFailed;
  // Without "xphost: " and the line end.
  report.errors.push_back(unsaid.substr(8, unsaid.size() - 9));
  return ReportText(report);
}

}  // namespace

int RunBatch(const CommandLine& line, int argc, char** argv) {
  if (!ProgramsFit(line)) return kExitUsage;
  if (!OutputFolderReady(line.outDir)) return kExitFailed;
  unsigned cores = UsableProcessors();
  unsigned jobs = line.jobs > 0 ? static_cast<unsigned>(line.jobs) : cores;
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, line.imports.size()));

  Runner runner(std::vector<std::string>(argv + 1, argv + argc), line.imports.size());
  runner.Start(jobs);
  Totals totals;
  for (size_t i = 0; i < line.imports.size(); ++i) {
    const Conversion& conversion = runner.Wait(i);
    std::string report;
    std::string shown = Shown(conversion.run.errors, &totals.entities, &report);
    bool silent = shown.empty() && conversion.run.status != kExitDone;
    std::string unsaid = Unsaid(line.imports[i], conversion);
    fputs((silent ? unsaid : shown).c_str(), stderr);
    fflush(stderr);
    totals.Add(conversion.run.status);
    if (line.json && report.empty()) report = UnsaidReport(line.imports[i], conversion, unsaid);
    if (line.json) SendReportText(line, report);
  }
  if (!EndReports(line)) totals.Add(kExitFailed);
  if (!line.quiet) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - batchStart).count();
    char time[32];
    snprintf(time, sizeof time, "%.2f s", seconds);
    std::string text = GroupedNumber(line.imports.size()) +
                       (line.imports.size() == 1 ? " program: " : " programs: ") +
                       GroupedNumber(totals.converted) + " converted";
    if (totals.stopped) text += ", " + GroupedNumber(totals.stopped) + " stopped at a bad line";
    if (totals.failed) text += ", " + GroupedNumber(totals.failed) + " failed";
    text += "; " + GroupedNumber(totals.entities) + " entities; " + std::to_string(jobs) +
            " at a time; " + time;
    fputs(Say(text).c_str(), stderr);
  }
  return totals.worst;
}

void TakeBatchItem(CommandLine* line) {
  size_t item = static_cast<size_t>(line->batchItem);
  line->import = line->imports[item];
  line->jsonFile.clear();  // the batch writes it; the child's report comes back to it
  line->out = OutputOf(*line, item, line->formats[0]);
  for (size_t i = 1; i < line->formats.size(); ++i) {
    line->alsoOut.push_back(OutputOf(*line, item, line->formats[i]));
  }
}

void SayBatchFigures(uint64_t entities, const std::string& report) {
  fprintf(stderr, "%c%llu%s%s\n", kFiguresMark, static_cast<unsigned long long>(entities),
          report.empty() ? "" : " ", report.c_str());
}
