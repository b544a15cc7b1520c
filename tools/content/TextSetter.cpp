// Text setting with FreeType, apart from the pictures so that a program writing pictures needs no
// font library.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "Picture.h"

// Opening can fail without an exception: face_ is set only once both the library and the font have
// opened, and Render tests it before doing anything.
TTextSetter::TTextSetter(const std::string& fontFile) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0) face_ = face;
}

TTextSetter::~TTextSetter() {
    // The face goes first because closing the library also frees the faces it still owns.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

TPicture TTextSetter::Render(const std::string& text, int pixelHeight, int margin) const {
    if (!face_) return {};
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight));
    // FreeType gives these metrics in 1/64 pixel. The descender is negative and the shift rounds
    // down, so -130 becomes -3 and then 3 rows below the baseline.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(-(face->size->metrics.descender >> 6));
    // First pass measures, second draws.
    int penX = 0;
    FT_UInt previous = 0;
    int width = 0;
    for (int drawing = 0; drawing < 2; ++drawing) {
        TPicture canvas;
        if (drawing) canvas = TPicture(width + 2 * margin, ascender + descender + 2 * margin);
        penX = 0;
        previous = 0;
        for (unsigned char ch : text) {
            const FT_UInt glyph = FT_Get_Char_Index(face, ch);
            if (previous && glyph && FT_HAS_KERNING(face)) {
                FT_Vector kerning{};
                FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning);
                penX += int(kerning.x >> 6);
            }
            // A glyph that fails to load is skipped without moving the pen.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            if (drawing) {
                const FT_Bitmap& bitmap = slot->bitmap;
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        const float cover = float(bitmap.buffer[row * unsigned(bitmap.pitch) + col]) / 255.0f;
                        const int x = margin + penX + slot->bitmap_left + int(col);
                        const int y = margin + ascender - slot->bitmap_top + int(row);
                        // Ink can reach outside the canvas, for instance left of the pen when
                        // bitmap_left is negative and margin is 0.
                        if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) continue;
                        TColour& pixel = canvas.At(x, y);
                        // Where neighbouring glyphs overlap, the stronger coverage wins: 0.3 over
                        // 0.8 stays 0.8.
                        const float value = std::max(pixel.R, cover);
                        pixel = {value, value, value};
                    }
                }
            } else {
                // Width follows the rightmost ink, not the pen, so trailing spaces add nothing.
                width = std::max(width, penX + slot->bitmap_left + int(slot->bitmap.width));
            }
            penX += int(slot->advance.x >> 6);
            previous = glyph;
        }
        if (drawing) return canvas;
    }
    return {};
}

// Tries heights downwards in steps of 4, measuring each with a full Render. From 50 it goes 46, 42
// and so on to 10, then 6, where it stops even if the text is still too wide.
int TTextSetter::FitHeight(const std::string& text, int maxWidth, int maxHeight) const {
    int height = maxHeight;
    while (height > 8 && Render(text, height, 0).Width() > maxWidth) height -= 4;
    return height;
}
