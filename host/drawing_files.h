// The drawing's file formats beside .txt: DXF, SVG and PNG on Linux (through
// dxflib and cairo); the Windows runner has neither and refuses them.
#pragma once

#include <string>

// Each writes every live entity to `path`. False with a message when the
// file can't be written (or the runner can't write the format).
bool SaveDxf(const std::string& path, std::string* error);
bool SaveSvg(const std::string& path, std::string* error);
bool SavePng(const std::string& path, std::string* error);
