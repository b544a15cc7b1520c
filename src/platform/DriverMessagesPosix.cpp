#include "platform/DriverMessages.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

// ALSA reports errors through one process-wide handler; SDL opens the same shared library, so a
// handler set here is the one its probes use. The variadic arguments are left unread.
extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using TAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetAlsaErrorHandler = int (*)(TAlsaErrorHandler);

}  // namespace

void SilenceAudioDriverMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept loaded for the life of the program, so the handler stays in place for SDL.
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr) return;
        auto setHandler = reinterpret_cast<TSetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (setHandler != nullptr) setHandler(IgnoreAlsaMessage);
    });
}

}  // namespace platform
