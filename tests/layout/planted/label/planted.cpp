// The module reaching into the host past shell/host.h.
#include "shell/host.h"
#include "host/base/text.h"
