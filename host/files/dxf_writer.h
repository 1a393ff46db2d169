// dxflib's ASCII writer with its groups going to a checked file. DL_WriterA
// writes through a stream of its own that never reports a failed write (and
// flushes it after every real); this one formats every group exactly as
// DL_WriterA does and writes it through OutputFile, which keeps the first
// failure. The base class's stream is never opened.
#pragma once

#include <dxflib/dl_writer_ascii.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "host/base/file.h"

// Groups held in memory: a part of a drawing formatted beside others, to be
// written to the file in its turn.
class GroupText {
 public:
  char* Room(size_t size) {
    if (size > capacity_ - used_) Grow(size);
    return data_.get() + used_;
  }
  void Used(size_t size) { used_ += size; }
  void Write(const char* data, size_t size) {
    std::memcpy(Room(size), data, size);
    used_ += size;
  }
  const char* Data() const { return data_.get(); }
  size_t Size() const { return used_; }
  void Clear() { used_ = 0; }

 private:
  void Grow(size_t size);

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0, used_ = 0;
};

class CheckedDxfWriter : public DL_WriterA {
 public:
  explicit CheckedDxfWriter(OutputFile* file);
  // Groups into memory.
  explicit CheckedDxfWriter(GroupText* text);
  void Into(GroupText* text) { text_ = text; }
  void SetNextHandle(unsigned long handle) { m_handle = handle; }

  void dxfReal(int gc, double value) const override;
  void dxfInt(int gc, int value) const override;
  void dxfHex(int gc, int value) const override;
  void dxfString(int gc, const char* value) const override;
  void dxfString(int gc, const std::string& value) const override;
  // Groups formatted before, as they are.
  void Formatted(const std::string& groups) const { Put(groups.data(), groups.size()); }

 private:
  // The code right-aligned in three columns, then the value: a line each.
  void Group(int gc, const char* value, size_t size) const;
  static char* PutCode(int gc, char* at);
  static size_t TrimmedReal(const char* text, size_t size);
  static constexpr size_t kCodeRoom = 16;  // "-2147483648" and a line's end
  static constexpr size_t kRealRoom = 48 + 1;  // FixedText's most and a line's end

  // Where the groups go: the file, or the text.
  char* Room(size_t size) const { return file_ ? file_->Room(size) : text_->Room(size); }
  void Used(size_t size) const { file_ ? file_->Used(size) : text_->Used(size); }
  void Put(const char* data, size_t size) const {
    file_ ? static_cast<void>(file_->Write(data, size)) : text_->Write(data, size);
  }

  // The texts of the reals written last, kept by their bits: a drawing's
  // coordinates come back again and again (where one line ends the next
  // begins, and its line number stands), and so do its heights, scales and
  // angles.
  struct Real {
    uint64_t bits = 0;
    uint8_t digits = 0;  // after the point
    uint8_t size = 0;    // 0: nothing kept
    char text[22];
  };
  static constexpr size_t kRealsKept = 1024;

  OutputFile* file_ = nullptr;
  GroupText* text_ = nullptr;
  std::unique_ptr<Real[]> reals_;
};
