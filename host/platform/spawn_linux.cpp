/*
 * Starts the running executable again with the given arguments, gathers what the child writes on
 * standard error and reduces its wait status to one number. RunSelf keeps its descriptors in a
 * scoped holder, so an early return closes them too. It drains the pipe before it waits: a child
 * that filled the pipe would otherwise block while the parent waited for it.
 */
#include "host/platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// Closes the descriptors it holds as it goes out of scope.
struct Fds {
  int read = -1, write = -1, null = -1;
  ~Fds() {
    for (int fd : {read, write, null}) {
      if (fd >= 0) close(fd);
    }
  }
};

std::string Reason(int error) { return std::strerror(error); }

// Everything the child writes on its standard error, up to its end.
void Collect(int fd, std::string* into) {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    into->append(chunk, static_cast<size_t>(n));
  }
}

// An exit with 3 gives 3, and an end by signal 11 gives 139.
int StatusOf(int waited) {
  if (WIFEXITED(waited)) return WEXITSTATUS(waited);
  if (WIFSIGNALED(waited)) return 128 + WTERMSIG(waited);
  return -1;
}

}  // namespace

bool RunSelf(const std::vector<std::string>& args, ChildRun* run, std::string* why) {
  std::vector<char*> argv;
  static char self[] = "/proc/self/exe";
  argv.push_back(self);
  // The pointers borrow the strings in args, which outlive the spawn call.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  Fds fds;
  int pipeFds[2];
  // Close-on-exec keeps these descriptors out of the child; the copies made by dup2 below do not
  // carry the flag and stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    *why = "no pipe for a child: " + Reason(errno);
    return false;
  }
  fds.read = pipeFds[0];
  fds.write = pipeFds[1];
  fds.null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fds.null < 0) {
    *why = "cannot open /dev/null: " + Reason(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds.null, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds.null, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds.write, STDERR_FILENO);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so the message uses that and not errno.
  int failed = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    *why = "cannot start a child: " + Reason(failed);
    return false;
  }
  // While the parent holds a write end, the read never reaches its end. The -1 stops the
  // destructor from closing the number again.
  close(fds.write);
  fds.write = -1;
  Collect(fds.read, &run->errors);
  int waited = 0;
  while (waitpid(pid, &waited, 0) < 0) {
    if (errno != EINTR) {
      *why = "lost a child: " + Reason(errno);
      return false;
    }
  }
  run->status = StatusOf(waited);
  return true;
}
