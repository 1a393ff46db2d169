// Runs a fuzz target once over each file given, without libFuzzer: the
// seed and crash replay of the ordinary test suite.
//
//   replay_TARGET FILE|FOLDER ...
//
// A folder stands for every file in it. The target aborts on a fault, so a
// clean exit means every input ran clean. XP_FUZZ_TRANSCRIPT=1 prints each
// input's session and transcript.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || IsFolder(folder + "/" + name)) continue;
    files.push_back(folder + "/" + name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

bool Replay(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: replay_TARGET FILE|FOLDER ...\n", stderr);
    return 2;
  }
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> files =
        IsFolder(argv[i]) ? FilesIn(argv[i]) : std::vector<std::string>{argv[i]};
    for (const std::string& file : files) {
      if (!Replay(file)) return 1;
      ++replayed;
    }
  }
  printf("replayed %d input%s\n", replayed, replayed == 1 ? "" : "s");
  return 0;
}
