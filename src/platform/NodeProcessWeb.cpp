// Linked into the programs built for Node (dmfplay.js): emscripten's C library starts with a file
// mode mask of 0777, which would make every file the program writes unreadable; the Node process's
// own mask is taken before main, so files come out as the native program's do.
#include <emscripten.h>
#include <sys/stat.h>

namespace {

[[maybe_unused]] const bool maskTaken = [] {
    ::umask(mode_t(EM_ASM_INT({ return process.umask(); })));
    return true;
}();

}  // namespace
