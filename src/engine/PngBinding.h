#pragma once
// The PNG library, bound at run time. Each texture loader binds it once when constructed and frees
// it once when destroyed; the dynamic loader counts the references, so the library stays loaded
// while any loader lives. Without the library PNG files are refused and everything else works.
#include <png.h>

#include <cstdio>

#include "platform/System.h"

struct TPngTable {
    // The old library build had its own file open and close functions; on this platform no library
    // exports them and the texture loader opens files with the C library instead.
    using OpenFileFunction = std::FILE* (*)(const char* fileName, const char* mode);
    using CloseFileFunction = int (*)(std::FILE* file);
    OpenFileFunction png_open_file = nullptr;
    decltype(&::png_create_read_struct) png_create_read_struct = nullptr;
    decltype(&::png_create_info_struct) png_create_info_struct = nullptr;
    decltype(&::png_init_io) png_init_io = nullptr;
    decltype(&::png_set_read_status_fn) png_set_read_status_fn = nullptr;
    decltype(&::png_read_info) png_read_info = nullptr;
    decltype(&::png_get_IHDR) png_get_IHDR = nullptr;
    decltype(&::png_set_swap) png_set_swap = nullptr;
    decltype(&::png_set_expand) png_set_expand = nullptr;
    decltype(&::png_set_packing) png_set_packing = nullptr;
    decltype(&::png_get_valid) png_get_valid = nullptr;
    decltype(&::png_set_gray_to_rgb) png_set_gray_to_rgb = nullptr;
    decltype(&::png_get_gAMA) png_get_gAMA = nullptr;
    decltype(&::png_set_gAMA) png_set_gAMA = nullptr;
    decltype(&::png_read_update_info) png_read_update_info = nullptr;
    decltype(&::png_get_rowbytes) png_get_rowbytes = nullptr;
    decltype(&::png_read_image) png_read_image = nullptr;
    decltype(&::png_read_end) png_read_end = nullptr;
    decltype(&::png_destroy_read_struct) png_destroy_read_struct = nullptr;
    CloseFileFunction png_close_file = nullptr;
    decltype(&::png_create_write_struct) png_create_write_struct = nullptr;
    decltype(&::png_set_write_status_fn) png_set_write_status_fn = nullptr;
    decltype(&::png_set_IHDR) png_set_IHDR = nullptr;
    decltype(&::png_write_info) png_write_info = nullptr;
    decltype(&::png_write_image) png_write_image = nullptr;
    decltype(&::png_write_end) png_write_end = nullptr;
    decltype(&::png_write_flush) png_write_flush = nullptr;
    decltype(&::png_destroy_write_struct) png_destroy_write_struct = nullptr;
    // Error recovery: libpng reports a damaged file by longjmp through the jump buffer that
    // png_set_longjmp_fn hands out (what the png_jmpbuf macro calls).
    decltype(&::png_set_longjmp_fn) png_set_longjmp_fn = nullptr;
    decltype(&::png_set_error_fn) png_set_error_fn = nullptr;
    decltype(&::png_set_strip_16) png_set_strip_16 = nullptr;
    // Reading from memory (the fuzz targets), interlaced files, and gamma correction for display.
    decltype(&::png_set_read_fn) png_set_read_fn = nullptr;
    decltype(&::png_get_io_ptr) png_get_io_ptr = nullptr;
    decltype(&::png_set_interlace_handling) png_set_interlace_handling = nullptr;
    decltype(&::png_set_gamma) png_set_gamma = nullptr;
};

extern TPngTable Png;
// The library handle; null while no texture loader has bound it.
extern void* PngLibrary;
// The library file bound is platform::kPngLibraryFile.

// Loads the library (one more reference) and looks up every entry; false, with nothing bound, when
// it cannot be loaded. Writes no message either way.
bool BindPng();
// Drops one reference taken by BindPng; the table is cleared when the last one goes.
void UnbindPng();
