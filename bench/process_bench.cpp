// Whole processes timed from start to exit, as a user meets them: each
// round runs every command once, in an order drawn anew for each round, so
// that each meets the machine in the state the others do (a process finds
// the memory its predecessor gave back, which depends on which one ran
// before it). The
// first command is the floor the others are measured against: for each
// other command the ratio of its time to the floor's in the same round,
// the median over the rounds, and beside it the ratio of the two fastest
// runs. A warm-up round before the timed ones is not counted. Every
// command must exit with status 0; their output is dropped.
//
// With --idle SECONDS every run, the warm-up's too, comes after that long
// doing nothing, as a user's single run does: on a virtual machine that
// hands freed memory back to its host within a second or two, a process
// then meets memory that must be faulted in and cleared afresh, which
// runs back to back never see.
//
//   process_bench ROUNDS [--idle SECONDS] -- NAME COMMAND [ARG...] -- NAME COMMAND [ARG...] ...
//
// Prints, for each NAME: NAME_median_seconds, NAME_min_seconds,
// NAME_cpu_median_seconds (user and system time, warm-up round included),
// NAME_peak_kb (the largest resident set of its runs) and, except for the
// first, NAME_ratio_median and NAME_ratio_min.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::vector<char*> argv;  // null-terminated
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;  // user and system
  long peakKb = 0;
};

// One run of the command, its output to /dev/null; its time, or < 0 when
// it could not be started or did not exit with 0.
double RunOnce(Command& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int failed = posix_spawn(&pid, command.argv[0], &actions, nullptr, command.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  command.peakKb = std::max(command.peakKb, usage.ru_maxrss);
  command.cpuSeconds.push_back(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
  return took.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  int first = 2;
  double idleSeconds = 0;
  if (argc > 3 && strcmp(argv[2], "--idle") == 0) {
    idleSeconds = atof(argv[3]);
    first = 4;
  }
  if (argc < first + 3 || strcmp(argv[first], "--") != 0 || idleSeconds < 0) {
    fprintf(stderr,
            "usage: process_bench ROUNDS [--idle SECONDS] -- NAME COMMAND [ARG...] [-- NAME ...]\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  std::vector<Command> commands;
  for (int i = first; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      if (i + 2 >= argc) {
        fprintf(stderr, "process_bench: a name and a command after each --\n");
        return 2;
      }
      commands.emplace_back();
      commands.back().name = argv[++i];
      continue;
    }
    commands.back().argv.push_back(argv[i]);
  }
  for (Command& command : commands) command.argv.push_back(nullptr);
  if (rounds < 1) {
    fprintf(stderr, "process_bench: at least one round\n");
    return 2;
  }

  size_t n = commands.size();
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  std::mt19937 random(6983);
  for (int round = -1; round < rounds; ++round) {
    if (round >= 0) std::shuffle(order.begin(), order.end(), random);
    for (size_t k : order) {
      Command& command = commands[k];
      std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
      double seconds = RunOnce(command);
      if (seconds < 0) {
        fprintf(stderr, "process_bench: %s failed\n", command.argv[0]);
        return 1;
      }
      if (round >= 0) command.seconds.push_back(seconds);
    }
  }

  const Command& floor = commands[0];
  for (const Command& command : commands) {
    const char* name = command.name.c_str();
    printf("%s_median_seconds %.6f\n", name, Median(command.seconds));
    printf("%s_min_seconds %.6f\n", name, Least(command.seconds));
    printf("%s_cpu_median_seconds %.6f\n", name, Median(command.cpuSeconds));
    printf("%s_peak_kb %ld\n", name, command.peakKb);
    if (&command == &floor) continue;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) ratios.push_back(command.seconds[r] / floor.seconds[r]);
    printf("%s_ratio_median %.4f\n", name, Median(ratios));
    printf("%s_ratio_min %.4f\n", name, Least(command.seconds) / Least(floor.seconds));
  }
  return 0;
}
