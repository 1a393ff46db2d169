// How the session runner steers the transcript beyond saying lines.
#pragma once

// After a session error the transcript ends with the error line: whatever
// the host says while it shuts down (the module's withdrawal) is dropped.
void MuteTranscript();
void UnmuteTranscript();
