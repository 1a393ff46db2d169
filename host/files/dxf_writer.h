// dxflib's ASCII writer with its groups going to a checked file. DL_WriterA
// writes through a stream of its own that never reports a failed write (and
// flushes it after every real); this one formats every group exactly as
// DL_WriterA does and writes it through OutputFile, which keeps the first
// failure. The base class's stream is never opened.
#pragma once

#include <dxflib/dl_writer_ascii.h>

#include <string>

#include "host/base/file.h"

class CheckedDxfWriter : public DL_WriterA {
 public:
  explicit CheckedDxfWriter(OutputFile* file);

  void dxfReal(int gc, double value) const override;
  void dxfInt(int gc, int value) const override;
  void dxfHex(int gc, int value) const override;
  void dxfString(int gc, const char* value) const override;
  void dxfString(int gc, const std::string& value) const override;

 private:
  // The code right-aligned in three columns, then the value: a line each.
  void Group(int gc, const char* value, size_t size) const;

  OutputFile* file_;
};
