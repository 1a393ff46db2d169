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

// After a session error the transcript ends with the error line: whatever
// the host says while it shuts down (the module's withdrawal) is dropped.
void MuteTranscript();
void UnmuteTranscript();

// The converter keeps the transcript to itself unless asked for it: while
// hidden, what is said reaches no one (a capture still receives it).
void HideTranscript(bool hidden);
bool TranscriptHidden();
