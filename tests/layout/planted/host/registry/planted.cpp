// A part that reaches up: the registry may use only base.
#include "host/base/text.h"
#include "host/session/runner.h"
