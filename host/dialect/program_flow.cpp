// The NGC reading's lines in the order the controller runs them: each of
// the user's lines where it stands, and after a subprogram's call the
// lines of its blocks again.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dialect/block_translator.h"
#include "host/dialect/line_source.h"
#include "host/dialect/module_counter.h"
#include "host/dialect/subprograms.h"
#include "host/dialect/translate.h"

namespace {

constexpr size_t kFlushBytes = 1 << 20;

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class ProgramFlow {
 public:
  ProgramFlow(const ProgramScan& scan, const ReadingSettings& settings, Translation* out, int fd)
      : blocks_(scan, settings, out),
        out_(out),
        fd_(fd),
        counting_(scan.definesSubprograms || settings.numberBlocks) {
    if (settings.numberBlocks) counter_.NoteInto(&out->numbering);
  }

  // The user's line `number` of the file; false once a write failed.
  bool UserLine(const char* text, size_t size, uint64_t number);
  bool Finish() { return !failed_ && WriteAll(fd_, buffer_); }

 private:
  void Call(const std::string& name, uint64_t number, int depth);
  void Emit(const std::string& line, uint64_t number);
  void SetCounter(int32_t value);

  BlockTranslator blocks_;
  SubprogramBook book_;
  Translation* out_;
  int fd_;
  // The import's counter is followed where the program defines a
  // subprogram, whose blocks are numbered by it where they are called,
  // and where the blocks of the drawing's entities are to be found.
  bool counting_;
  ModuleCounter counter_;
  uint64_t calledLines_ = 0;
  std::string buffer_;
  bool failed_ = false;
};

bool ProgramFlow::UserLine(const char* text, size_t size, uint64_t number) {
  blocks_.Read(text, size);
  OStatement statement = OStatementOf(blocks_.Line(), blocks_.Text());
  bool runs = !blocks_.Ended();
  if (book_.Defining()) {
    book_.Take(statement, blocks_.Text(), number, counter_.Value());
    statement.kind = OStatementKind::kSub;  // nothing of it runs here
    runs = false;
  } else if (runs && statement.kind == OStatementKind::kSub) {
    book_.Open(statement.name);
  }
  if (runs && statement.kind == OStatementKind::kControl) out_->controlStatements.Add(number);
  Emit(blocks_.Translate(number, statement.kind != OStatementKind::kNone), number);
  if (runs && statement.kind == OStatementKind::kCall) {
    int32_t after = counter_.Value();
    Call(statement.name, number, 1);
    SetCounter(after);
  }
  return !failed_;
}

// The called subprogram's blocks, each numbered as its own line; `depth`:
// the calls within calls this one is, the program's own being 1.
void ProgramFlow::Call(const std::string& name, uint64_t number, int depth) {
  const Subprogram* sub = book_.Find(name);
  if (!sub) {
    out_->callsUndefined.Add(number);
    return;
  }
  if (depth > kMostNestedCalls) {
    out_->callsTooDeep.Add(number);
    return;
  }
  if (out_->capAt != 0) return;
  out_->callsFollowed.Add(number);
  for (const BodyLine& body : sub->lines) {
    if (blocks_.Ended() || failed_) return;
    if (calledLines_ == kMostCalledLines) {
      if (out_->capAt == 0) out_->capAt = body.number;
      return;
    }
    ++calledLines_;
    blocks_.Read(sub->text.data() + body.begin, body.size);
    OStatement statement = OStatementOf(blocks_.Line(), blocks_.Text());
    if (statement.kind == OStatementKind::kControl) out_->controlStatements.Add(body.number);
    SetCounter(body.counterBefore);
    Emit(blocks_.Translate(body.number, statement.kind != OStatementKind::kNone), body.number);
    if (statement.kind == OStatementKind::kReturn) return;
    if (statement.kind == OStatementKind::kCall) Call(statement.name, body.number, depth + 1);
  }
}

void ProgramFlow::Emit(const std::string& line, uint64_t number) {
  if (counting_) counter_.Read(line.data(), line.size(), static_cast<uint32_t>(number));
  buffer_ += line;
  buffer_.push_back('\n');
  if (buffer_.size() < kFlushBytes || failed_) return;
  failed_ = !WriteAll(fd_, buffer_);
  buffer_.clear();
}

// A line of its own that brings the import's counter to `value`, where
// the lines before didn't.
void ProgramFlow::SetCounter(int32_t value) {
  if (counting_ && counter_.Value() != value) Emit(ModuleCounter::SetTo(value), 0);
}

}  // namespace

bool TranslateProgram(int in, const ProgramScan& scan, const ReadingSettings& settings, int out,
                      Translation* translation, std::string* why) {
  ProgramFlow flow(scan, settings, translation, out);
  LineSource source(in);
  const char* text = nullptr;
  size_t size = 0;
  uint64_t number = 0;
  bool written = true;
  while (written && source.Next(&text, &size)) written = flow.UserLine(text, size, ++number);
  if (source.Failed() || !written || !flow.Finish()) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}
