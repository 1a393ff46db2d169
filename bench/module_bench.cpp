// The module alone: its import of one program against the counting host
// (bench/counting_host.h) instead of the stand-in, as a process of its
// own, as bench/process_bench times it. Attaches the module as a loader
// would, sends the first event 12, runs ISO with the file dialog answering
// the program's path, detaches, and prints what the module appended, by
// kind, and how often it asked or warned. With --digest, also the digest
// of the appended records (bench/record_digest.h), which costs time.
//
//   module_bench FILE.nc [--digest]
#include <cstdio>
#include <cstring>

#include "bench/counting_host.h"
#include "records/requests.h"
#include "shell/command_block.h"

namespace {

constexpr uint32_t kProcessAttach = 1;
constexpr uint32_t kProcessDetach = 0;
constexpr int32_t kEventSettingsReady = 12;
// Any non-null token will do as the instance handle.
int instanceToken;
void* const kInstance = &instanceToken;

// The handler of the named command, or null.
CommandHandler FindHandler(const CommandBlock* block, const char* name) {
  const char* at = block->commandNames;
  for (int i = 1; *at; ++i, at += strlen(at) + 1) {
    if (strcmp(at, name) == 0) return block->commandHandlers[i];
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bool digest = argc == 3 && strcmp(argv[2], "--digest") == 0;
  if (argc < 2 || (argc > 2 && !digest)) {
    fprintf(stderr, "usage: module_bench FILE.nc [--digest]\n");
    return 2;
  }
  if (strlen(argv[1]) >= kOpenFilePathBytes) {
    fprintf(stderr, "module_bench: the path is longer than the import takes\n");
    return 2;
  }
  SetFileAnswer(argv[1]);
  if (digest) DigestAppends();
  ModuleEntry(kInstance, kProcessAttach, nullptr);
  const CommandBlock* block = RegisteredBlock();
  CommandHandler iso = block ? FindHandler(block, "ISO") : nullptr;
  if (!iso) {
    fprintf(stderr, "module_bench: the module registered no ISO command\n");
    return 1;
  }
  block->eventHook(kEventSettingsReady);
  iso();
  ModuleEntry(kInstance, kProcessDetach, nullptr);
  const HostCounts& c = Counts();
  printf("module_appends %llu\n", static_cast<unsigned long long>(c.appends));
  printf("module_kinds lines %llu arcs %llu circles %llu texts %llu points %llu others %llu\n",
         static_cast<unsigned long long>(c.lines), static_cast<unsigned long long>(c.arcs),
         static_cast<unsigned long long>(c.circles), static_cast<unsigned long long>(c.texts),
         static_cast<unsigned long long>(c.points), static_cast<unsigned long long>(c.others));
  printf("module_questions %llu\nmodule_warnings %llu\n",
         static_cast<unsigned long long>(c.questions),
         static_cast<unsigned long long>(c.warnings));
  if (digest) {
    printf("module_digest %016llx\n", static_cast<unsigned long long>(c.digest.value));
  }
  return 0;
}
