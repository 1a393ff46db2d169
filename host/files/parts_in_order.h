// A file's parts formatted side by side and written in their order: the
// text dump and the SVG drawing, a chunk of the index a part. The bytes
// are those of one thread formatting every part after the one before.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The records of the index a part takes.
constexpr size_t kRecordsAPart = 1024;

// Formats parts 0 to parts - 1, each by format(k, text) into a text of its
// own (empty when it is called), by up to four threads as the machine runs
// at once, and hands the texts to write in their order, at most a few
// parts ahead. False as soon as write returns false. An exception thrown
// by format comes out here, once every thread has stopped. With a single
// part, or where no thread can be had, every part is formatted here.
bool WritePartsInOrder(size_t parts, const std::function<void(size_t, std::string*)>& format,
                       const std::function<bool(const std::string&)>& write);
