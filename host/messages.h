// The host's modal services (question box, file dialog, colour picker) and
// the answers a session queues for them.
#pragma once

#include "host/session_words.h"

// At the end of a session: an answer queued but never asked for is an error.
void CheckAnswersUsed();
// The queues and "always" belong to one session.
void ClearSessionAnswers();

bool RunFileLine(const SessionLine& line);
bool RunAnswerLine(const SessionLine& line);
bool RunColorpickLine(const SessionLine& line);
