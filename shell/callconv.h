// The one calling convention of every call between the module and the host:
// host services, command handlers, the event hook and the callbacks the
// module hands to the host. Callee-cleans, as the host expects.
#pragma once

#if defined(_WIN32)
#define XPCALL __stdcall
#elif defined(__i386__)
#define XPCALL __attribute__((stdcall))
#else
#error "the module is built for 32-bit x86 only"
#endif
