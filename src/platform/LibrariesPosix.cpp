// Loading shared libraries by file name (platform/System.h) through the dynamic loader.
#include <dlfcn.h>

#include "platform/System.h"

namespace platform {

void* LoadLibrary(const std::string& fileName) {
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

void FreeLibrary(void* library) {
    if (library) dlclose(library);
}

}  // namespace platform
