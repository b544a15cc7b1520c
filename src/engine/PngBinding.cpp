/*
 * Loads the PNG library and fills one table shared by all its users, counted by ReferenceCount.
 * Every successful BindPng takes one loader reference and needs one UnbindPng; callers reach
 * libpng through Png between the two.
 */
#include "engine/PngBinding.h"

#include "platform/System.h"

TPngTable Png;
void* PngLibrary = nullptr;

namespace {
int ReferenceCount = 0;

template <typename Function>
void Lookup(void* library, Function& entry, const char* name) {
    entry = reinterpret_cast<Function>(platform::LibrarySymbol(library, name));
}
}  // namespace

bool BindPng() {
    // Loads again even when already bound, so that each UnbindPng has a reference of its own to
    // free. On failure neither the count nor an existing table is touched.
    void* library = platform::LoadLibrary(platform::kPngLibraryFile);
    if (!library) return false;
    PngLibrary = library;
    ++ReferenceCount;
// No lookup is checked: a true result means that the library loaded, not that each entry was
// found.
#define TARVEX_PNG_ENTRY(name) Lookup(library, Png.name, #name);
    TARVEX_PNG_ENTRY(png_open_file)
    TARVEX_PNG_ENTRY(png_create_read_struct)
    TARVEX_PNG_ENTRY(png_create_info_struct)
    TARVEX_PNG_ENTRY(png_init_io)
    TARVEX_PNG_ENTRY(png_set_read_status_fn)
    TARVEX_PNG_ENTRY(png_read_info)
    TARVEX_PNG_ENTRY(png_get_IHDR)
    TARVEX_PNG_ENTRY(png_set_swap)
    TARVEX_PNG_ENTRY(png_set_expand)
    TARVEX_PNG_ENTRY(png_set_packing)
    TARVEX_PNG_ENTRY(png_get_valid)
    TARVEX_PNG_ENTRY(png_set_gray_to_rgb)
    TARVEX_PNG_ENTRY(png_get_gAMA)
    TARVEX_PNG_ENTRY(png_set_gAMA)
    TARVEX_PNG_ENTRY(png_read_update_info)
    TARVEX_PNG_ENTRY(png_get_rowbytes)
    TARVEX_PNG_ENTRY(png_read_image)
    TARVEX_PNG_ENTRY(png_read_end)
    TARVEX_PNG_ENTRY(png_destroy_read_struct)
    TARVEX_PNG_ENTRY(png_close_file)
    TARVEX_PNG_ENTRY(png_create_write_struct)
    TARVEX_PNG_ENTRY(png_set_write_status_fn)
    TARVEX_PNG_ENTRY(png_set_IHDR)
    TARVEX_PNG_ENTRY(png_write_info)
    TARVEX_PNG_ENTRY(png_write_image)
    TARVEX_PNG_ENTRY(png_write_end)
    TARVEX_PNG_ENTRY(png_write_flush)
    TARVEX_PNG_ENTRY(png_destroy_write_struct)
    TARVEX_PNG_ENTRY(png_set_longjmp_fn)
    TARVEX_PNG_ENTRY(png_set_error_fn)
    TARVEX_PNG_ENTRY(png_set_strip_16)
    TARVEX_PNG_ENTRY(png_set_read_fn)
    TARVEX_PNG_ENTRY(png_get_io_ptr)
    TARVEX_PNG_ENTRY(png_set_interlace_handling)
    TARVEX_PNG_ENTRY(png_set_gamma)
#undef TARVEX_PNG_ENTRY
    return true;
}

void UnbindPng() {
    if (ReferenceCount == 0) return;
    platform::FreeLibrary(PngLibrary);
    // With two binds, the first unbind brings the count to 1 and leaves the table usable; the
    // second brings it to 0 and clears table and handle.
    if (--ReferenceCount == 0) {
        Png = TPngTable{};
        PngLibrary = nullptr;
    }
}
