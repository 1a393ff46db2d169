// A minimal host for the module alone: every service of shell/host.h again,
// as little as a host can do. Appends are counted by kind and copied to
// one scratch buffer, not stored; the plane geometry is the stand-in's own,
// linked in without its store; the file dialog answers with one path,
// every question yes; the services an import never calls are stubs that do
// nothing.
#pragma once

#include <cstdint>

#include "bench/record_digest.h"
#include "shell/command_block.h"

struct HostCounts {
  uint64_t appends = 0;
  uint64_t lines = 0, arcs = 0, circles = 0, texts = 0, points = 0, others = 0;
  uint64_t questions = 0, warnings = 0;
  RecordDigest digest;  // of every append, once DigestAppends() was called
};

// What the module has appended and asked since the process started.
const HostCounts& Counts();

// The registration the module made when attached, or null.
const CommandBlock* RegisteredBlock();

// The path the file dialog answers with (at most 255 characters).
void SetFileAnswer(const char* path);

// From now on every append goes into the digest of Counts() too: a run
// that is timed leaves it off.
void DigestAppends();
