// The process's standard streams.
#pragma once

// Standard input, output and error pass their bytes as they are: no carriage
// return added before a line feed nor taken away, so that a transcript is
// the same bytes on every runner.
void UseBinaryStandardStreams();
