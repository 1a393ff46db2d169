// The transcript: what the operator would see, one event a line.
#pragma once

#include <string>

// Prints one transcript line (a newline is added).
void Say(const std::string& line);
// Makes everything said so far reach its destination.
void FlushTranscript();
// Sends the transcript into `sink` (nullptr: back to standard output).
// Used by in-process runs that compare transcripts.
void CaptureTranscript(std::string* sink);

// A text in double quotes with \n, \t, \", \\ and \xHH escapes.
std::string Quote(const char* text);
std::string Quote(const std::string& text);
// The shortest text that reads back to the same 32-bit float.
std::string FloatText(float value);
