// Fuzz target: the session language. The input is a session, as xphost
// reads it from a file, run by the session runner after a reset. Any line
// may be malformed, any command started or answered out of turn, and a
// session error is one of the ways a session ends; what must not happen is
// a crash, a leak, a sanitizer report or a record left malformed.
//
// The session runs in a folder of its own, which holds a program (a.nc,
// with a character that asks a question) and a drawing (d.dxf). A line
// that names a file (open, save, file, and type, whose text ISOM opens)
// must name one in that folder by a plain name: letters, digits, `_`, `-`
// and points, not first. Any other input is not run, so that no input
// reads a device or writes outside the folder. Pictures are left to the
// picture target: a session can draw values a picture can't take yet (a
// point of NCPOINT at infinity), so saving .png or .svg is not run either.
// What an input saves is removed after it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/files/files.h"
#include "host/session/words.h"
#include "tests/fuzz/fuzz_host.h"

namespace {

const char kProgramName[] = "a.nc";
const char kProgram[] =
    "%\n(a program of every move)\nN10 G90 G0 X0 Y0 T1 M6\nN20 G1 X10. Y0 F300 S1000 M3\n"
    "N30 G2 X20. Y10. I0 J10.\nN40 G3 X10. Y20. R10.\nN50 G91 G1 X-5. Y-5.\nN60 G81 X1. Y1.\n"
    "N70 ?\nN80 G80 G0 X0 Y0 M30\n";
const char kDrawingName[] = "d.dxf";

struct Folder {
  std::string path;
  std::string dxf;  // the bytes of d.dxf as written at start
};

Folder folder;

void WriteFile(const std::string& name, const std::string& bytes) {
  FILE* file = fopen(name.c_str(), "wb");
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
    FailInput("could not write " + name);
  }
}

std::string ReadFile(const std::string& name) {
  std::string bytes;
  FILE* file = fopen(name.c_str(), "rb");
  if (!file) FailInput("could not read " + name);
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  fclose(file);
  return bytes;
}

void RemoveFolder() {
  remove(kProgramName);
  remove(kDrawingName);
  if (chdir("/") == 0) rmdir(folder.path.c_str());
}

// The folder, made the current one, with its two files.
void MakeFolder() {
  char name[] = "/tmp/xp-fuzz-session-XXXXXX";
  if (!mkdtemp(name) || chdir(name) != 0) FailInput("no folder for the session");
  folder.path = name;
  WriteFile(kProgramName, kProgram);
  AddLine(0, 0, 10, 10);
  AddArc(5, 5, 5, 0, 270);
  AddCircle(20, 0, 2);
  AddPoint(1, 2);
  AddText(0, -5, "100");
  AddPolyline(true, {{0, 0}, {4, 0}, {4, 4}});
  std::string error;
  if (!SaveDxf(kDrawingName, &error)) FailInput(error);
  folder.dxf = ReadFile(kDrawingName);
  atexit(RemoveFolder);
}

bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// The session's lines, split as the runner splits them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t cut = (end > start && text[end - 1] == '\r') ? end - 1 : end;
    lines.push_back(text.substr(start, cut - start));
    start = end + 1;
  }
  return lines;
}

// False when a line names a file the session may not touch; the names it
// may save to go into `saved`.
bool OnlyPlainFiles(const std::string& session, std::vector<std::string>* saved) {
  for (const std::string& raw : Lines(session)) {
    std::vector<Word> words;
    std::string error;
    if (!SplitWords(raw, &words, &error) || words.empty() || words[0].quoted) continue;
    const std::string& kind = words[0].text;
    if (kind == "type") {
      std::string typed = words.size() > 1 ? raw.substr(words[0].begin + 5) : "";
      if (!typed.empty() && !PlainName(typed)) return false;
      continue;
    }
    if (kind != "open" && kind != "save" && kind != "file") continue;
    for (size_t i = 1; i < words.size(); ++i) {
      bool cancel = kind == "file" && !words[i].quoted && words[i].text == "cancel";
      if (!cancel && !PlainName(words[i].text)) return false;
    }
    if (kind != "save" || words.size() != 2) continue;
    const std::string& name = words[1].text;
    if (EndsWithNoCase(name, ".png") || EndsWithNoCase(name, ".svg")) return false;
    saved->push_back(name);
  }
  return true;
}

// What the input saved goes; the folder's own files are as at start.
void TidyFolder(const std::vector<std::string>& saved) {
  for (const std::string& name : saved) {
    if (name == kProgramName) {
      WriteFile(kProgramName, kProgram);
    } else if (name == kDrawingName) {
      WriteFile(kDrawingName, folder.dxf);
    } else {
      remove(name.c_str());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string session(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> saved;
  if (!OnlyPlainFiles(session, &saved)) return 0;
  BeginFuzzInput();
  if (folder.path.empty()) {
    MakeFolder();
    BeginFuzzInput();
  }
  ResetIsoDialogState();
  RunAnySession(session);
  CheckRecordsFrom(1);
  EndFuzzInput();
  TidyFolder(saved);
  return 0;
}
