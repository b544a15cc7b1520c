// A browser page loads no shared libraries: every load fails, as a missing library does elsewhere,
// and the callers go on without it (PNG pictures are refused with the console's line).
#include "platform/System.h"

namespace platform {

void* LoadLibrary(const std::string&) { return nullptr; }

void* LibrarySymbol(void*, const char*) { return nullptr; }

void FreeLibrary(void*) {}

}  // namespace platform
