// The drawing's files: .txt (as `dump` shows it), DXF both ways, and the
// pictures: SVG on every runner, PNG through cairo, which only the Linux
// host has.
#pragma once

#include <cstddef>
#include <string>

// What a picture (PNG or SVG) is drawn with: --plain, --size and the
// program's name.
struct PictureOptions {
  bool plain = false;  // no bearings
  int width = 0;       // pixels; 0: 1200
  int height = 0;      // pixels; 0: as the drawing's proportions give
  std::string title;   // the caption's name; empty: the file's own
  // How the PNG is drawn, the same pixels either way: in this many bands
  // of rows side by side, a thread each (0: as many as the machine runs at
  // once), leaving out what would change no pixel.
  int bands = 0;
  bool skipSettled = true;
};

// `save`: .txt, .dxf, .svg, .png or .html (the page, page.h), by the
// file's ending. False with a message when the file can't be written, the
// ending is unknown or this runner can't write it. Every format replaces the file only when it is
// complete: a failed save leaves it as it was. A picture that leaves
// entities out says so in the transcript.
bool SaveDrawing(const std::string& path, const PictureOptions& pictures, std::string* error);

// The same in the format of `ending` (".png"), whatever the path's own:
// for standard output ("-").
bool SaveDrawingAs(const std::string& path, const std::string& ending,
                   const PictureOptions& pictures, std::string* error);

// Whether `save` can write a file of that name, by its ending and what this
// runner writes; false with the reason.
bool CanSaveAs(const std::string& path, std::string* why);

// `open`: appends the model space of a DXF drawing. The curves it samples
// (bulges, ellipses, splines) become chords that stray from them by at most
// `chordTolerance`; 0 for 1/10000 of the drawing's extent. False, with a
// message and the drawing unchanged, when the file can't be read.
bool OpenDxf(const std::string& path, double chordTolerance, std::string* error);

// Each format writes every live entity to `path`; false with a message when
// the file can't be written (or the runner can't write the format). The
// DXF leaves out, and counts in *damaged, each entity with a coordinate,
// size or angle that is no number or infinite; the pictures leave out, and
// count in *skipped, each entity that can't be drawn: those, and one far
// beyond the picture.
bool SaveDxf(const std::string& path, std::string* error, size_t* damaged = nullptr);
bool SaveSvg(const std::string& path, const PictureOptions& options, std::string* error,
             size_t* skipped = nullptr);
// What a PNG left out as it would change no pixel, summed over its bands:
// shapes not stroked and texts not laid out.
struct PngLeftOut {
  size_t shapes = 0, texts = 0;
};
bool SavePng(const std::string& path, const PictureOptions& options, std::string* error,
             size_t* skipped = nullptr, PngLeftOut* settled = nullptr);
// Whether this runner draws PNG pictures: it has cairo.
bool DrawsPng();
