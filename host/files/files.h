// The drawing's files: .txt (as `dump` shows it), DXF both ways, and the
// pictures (SVG and PNG through cairo, which only the Linux host has).
#pragma once

#include <cstddef>
#include <string>

// `save`: .txt, .dxf, .svg or .png, by the file's ending. False with a
// message when the file can't be written or the ending is unknown. Every
// format replaces the file only when it is complete: a failed save leaves
// it as it was. A picture that leaves entities out says so in the
// transcript.
bool SaveDrawing(const std::string& path, std::string* error);

// Whether `save` can write a file of that name, by its ending and what this
// runner writes; false with the reason.
bool CanSaveAs(const std::string& path, std::string* why);

// `open`: appends the model space of a DXF drawing. False, with a message
// and the drawing unchanged, when the file can't be read.
bool OpenDxf(const std::string& path, std::string* error);
// The most a chord of a curve `open` samples (bulges, ellipses, splines) may
// stray from it; 0 (the default) for 1/10000 of the drawing's extent.
void SetChordTolerance(double tolerance);

// Each format writes every live entity to `path`; false with a message when
// the file can't be written (or the runner can't write the format). The
// pictures leave out, and count in *skipped, each entity that can't be
// drawn: one with a coordinate, size or angle that is no number, infinite
// or far beyond the picture.
bool SaveDxf(const std::string& path, std::string* error);
bool SaveSvg(const std::string& path, std::string* error, size_t* skipped = nullptr);
bool SavePng(const std::string& path, std::string* error, size_t* skipped = nullptr);
// Whether this runner writes SVG and PNG pictures.
bool PicturesSupported();
