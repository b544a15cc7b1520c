# Cross-building for 64-bit Windows with Debian's MinGW-w64 toolchain (the POSIX-thread flavour, so
# std::thread and std::mutex work). Used by `make windows` for the dependencies and for Tarvex itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVEX_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# Libraries and headers come from the toolchain's own root and from the prefix the dependencies were
# installed into (TARVEX_WINDOWS_PREFIX, set by the caller); programs always from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVEX_MINGW_TRIPLE} ${TARVEX_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEX_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the Windows libraries only, never with the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${TARVEX_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${TARVEX_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ run-times linked in, so a program needs no DLL from the toolchain beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
