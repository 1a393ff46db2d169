// The transcript: buffered, so that a run of millions of entities costs no
// flush a line.
#include "host/base/transcript.h"

#include <cerrno>
#include <cstdio>

namespace {

// Standard output receives the buffer whenever it grows past this.
constexpr size_t kFlushThreshold = 1 << 20;

struct Transcript {
  std::string buffer;
  std::string* capture = nullptr;
  bool muted = false;
  bool hidden = false;
  bool unread = false;  // standard output is a pipe whose reader has gone
};

Transcript transcript;

// Once no one reads the transcript (as after `| head`), the rest of it is
// dropped and the run goes on: its work is not the transcript's.
void WriteBuffer() {
  std::string& buffer = transcript.buffer;
  if (transcript.unread) {
    buffer.clear();
    return;
  }
  errno = 0;
  bool written = fwrite(buffer.data(), 1, buffer.size(), stdout) == buffer.size();
  buffer.clear();
  if ((fflush(stdout) != 0 || !written) && errno == EPIPE) transcript.unread = true;
}

}  // namespace

void Say(const std::string& line) {
  if (transcript.muted || (transcript.hidden && !transcript.capture)) return;
  std::string* out = transcript.capture ? transcript.capture : &transcript.buffer;
  out->append(line);
  out->push_back('\n');
  if (!transcript.capture && transcript.buffer.size() >= kFlushThreshold) WriteBuffer();
}

void FlushTranscript() {
  if (!transcript.capture) WriteBuffer();
}

void CaptureTranscript(std::string* sink) {
  FlushTranscript();
  transcript.capture = sink;
}

void MuteTranscript() { transcript.muted = true; }
void UnmuteTranscript() { transcript.muted = false; }

void HideTranscript(bool hidden) { transcript.hidden = hidden; }
bool TranscriptHidden() { return transcript.hidden; }
