// What reading and writing whole files needs of the system. Each system
// has a file of its own that defines it (file_linux.cpp, file_win32.cpp),
// together with WriteWholeFile; file.cpp holds what both share.
#pragma once

#include <cstddef>
#include <string>

#include "host/base/file.h"

namespace file_system {

// ---- Of the system's file ---------------------------------------------------

// The system's open, read, write and close: -1 with errno on failure. A
// folder either fails to open with EISDIR or opens (ReadWholeFile then
// refuses it by its fstat). A read or write moves at most 1 GiB at a time.
int OpenForReading(const char* path);
int ReadSome(int fd, char* into, size_t size);
int WriteSome(int fd, const char* from, size_t size);
int CloseFile(int fd);

// Asks the system to start writing `bytes` bytes of the file, from offset
// `from`, to the disk. Only a hint: false where the file or the system
// can't take it, and it is not asked again for that file.
bool StartWriteback(int fd, unsigned long long from, unsigned long long bytes);

// ---- Of file.cpp, for the systems' files -----------------------------------

// Sets *reason to the system's text for errno `code`; false.
bool Fail(int code, std::string* reason);
// Fills the open file `fd` and hands everything to the system; the file's
// own failure is the reason before the filler's. `fd` stays open.
bool Fill(int fd, const FileFiller& fill, std::string* reason);
// The name pattern for mkstemp of the temporary file written beside
// `target` in `folder` (the folder part of `target`, with its separator):
// ".NAME.xphost-XXXXXX", the folder before it.
std::string TemporaryPattern(const std::string& folder, const std::string& target);
// Whether `entry`, a name in the folder of `target`, is one of the
// temporary files that TemporaryPattern gives for it.
bool IsTemporaryOf(const std::string& entry, const std::string& folder, const std::string& target);
// The lock file of `target`: ".NAME.lock" in `folder`.
std::string LockFileName(const std::string& folder, const std::string& target);
// Says `text` where SetFileNotices sends it.
void Notice(const std::string& text);
// "removed 2 stale temporary files of out.dxf"
std::string StaleRemovedText(size_t count, const std::string& path);

}  // namespace file_system
