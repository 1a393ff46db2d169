// The stand-in host inside a fuzz target: the module attached once per
// process, and host and module brought back to a known state before every
// input, so that each input gives the same run whenever it is replayed.
//
// A target builds a session from its input, runs it with RunFuzzSession and
// returns. Anything the host's checks reject (a record of a bad length, a
// handler that returns the wrong value, a read of a question nobody asked)
// ends the process with the transcript on stderr, as a crash that libFuzzer
// keeps; so does a record the module left malformed in the drawing.
//
// Set XP_FUZZ_TRANSCRIPT=1 to have every input's transcript printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Before every input: a new drawing and registry and no queued answers;
// importOptions and explodeOptions as the module holds them at load, the
// drag latch of NCPOINT as at load. The first call also attaches the
// module and sends the one event 12 of the process (over an empty
// registry, so the defaults stay).
void BeginFuzzInput();
// After every input: the drawing, registry and dialogs given up, so that
// what the input allocated is freed within it (libFuzzer looks for leaks
// whenever an input ends with more blocks than it began with).
void EndFuzzInput();
// The ISOOPT dialog's own state, which outlives the dialog (the edit row and
// the list selection), back as at load: all zeros and row 0. Run by the
// targets that open the dialog, right after BeginFuzzInput.
void ResetIsoDialogState();

// Stores `size` bytes as the REG_BINARY value `name` ("Options" or
// "ExplOpt") under the module's settings key.
void StoreSettingsValue(const char* name, const std::string& bytes);
// What the first event 12 does: reads both values into the live records.
// The hook loads only once a process, so the targets call the load itself.
void LoadStoredSettings();

// Runs the session: true when every line ran, false when the session
// stopped at an operator mistake that the input could not foresee (picking
// a list row that is not there; the open dialog and command are given up).
// Any other session error aborts.
bool RunFuzzSession(const std::string& session);

// Runs the session as the runner runs a session file: a session error is
// one of its ends. The runner's status, 0 or 1.
int RunAnySession(const std::string& session);

// Aborts, with the transcript, unless every live record from id `firstId`
// on is well formed: within its storage, and for polylines and texts within
// its own length.
void CheckRecordsFrom(uint32_t firstId);
// The id the next record appended will get.
uint32_t NextRecordId();

// Ends the process as a crash, with the transcript and `why` on stderr.
[[noreturn]] void FailInput(const std::string& why);

// A path that opens the given bytes as a file: a memory file of this
// process, one a `name`, rewritten by every call with that name.
std::string MemoryFilePath(const char* name, const std::string& bytes);
// The memory file for the NC program.
inline std::string ProgramFilePath(const std::string& bytes) {
  return MemoryFilePath("nc-program", bytes);
}

// A float as a session word that reads back to the same value ("nan",
// "inf" included).
std::string FloatWord(float value);
// A text as one quoted session word; line feeds, which would end the
// session line, become blanks.
std::string TextWord(const std::string& text);
