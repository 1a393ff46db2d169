// The standard streams of Linux pass bytes as they are already.
#include "host/platform/console.h"

void UseBinaryStandardStreams() {}
