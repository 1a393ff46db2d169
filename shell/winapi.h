// The few Windows functions the module calls. On Windows they come from the
// system libraries; the stand-in host provides them elsewhere.
#pragma once

#include "shell/callconv.h"

#if defined(_WIN32)
#define XPWINAPI extern "C" __declspec(dllimport)
#define XPCDECL __cdecl
#else
#define XPWINAPI extern "C"
#define XPCDECL
#endif

// Formats like sprintf with %d, %u, %x, %c and %s; at most 1024 bytes with
// the NUL are written.
XPWINAPI int XPCDECL wsprintfA(char* out, const char* format, ...);
// Upper-cases the letters a-z of the text in place; returns the text.
XPWINAPI char* XPCALL CharUpperA(char* text);
// Number of characters before the NUL.
XPWINAPI int XPCALL lstrlenA(const char* text);
// Copies the text with its NUL; returns `out`.
XPWINAPI char* XPCALL lstrcpyA(char* out, const char* text);
