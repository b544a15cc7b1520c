// TTextureImage: construction, the choice of reader, the pixel helpers, the alpha mask and the upload.
// The readers themselves live in BmpReader.cpp, TgaReader.cpp, PngReader.cpp and JpegReader.cpp.
#include "assets/TextureImage.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/GLBinding.h"
#include "engine/PngBinding.h"

TTextureImage::TTextureImage() {
    pngBound_ = BindPng();
    PngAvailable = pngBound_;
}

// Delegating binds the PNG library before the load needs it, and means the destructor still runs
// if LoadImage throws.
TTextureImage::TTextureImage(const std::string& fileName) : TTextureImage() { LoadImage(fileName); }

TTextureImage::~TTextureImage() {
    FreeImage();
    if (pngBound_) UnbindPng();
    // A loader can outlive the GL tables at shut-down (they are cleared before the effects go), and
    // then there is no context left to delete the texture from anyway.
    if (TextureId != 0 && GL.glDeleteTextures) GL.glDeleteTextures(1, &TextureId);
}

// The result includes the dot: "a/B.JPG" gives ".jpg". A dot in a folder name does not count, so
// "pics.v2/sky" gives an empty string.
std::string LowerCaseExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

namespace {

// ".jpga" is the production's name for the grey JPEG that holds another picture's alpha mask.
constexpr TPictureReader kPictureReaders[] = {
    {".bmp", &TTextureImage::LoadBmp},
    {".jpg", &TTextureImage::LoadJpeg},
    {".jpga", &TTextureImage::LoadJpeg},
    {".png", &TTextureImage::LoadPng},
    {".tga", &TTextureImage::LoadTga},
};

}  // namespace

const TPictureReader* PictureReaderFor(const std::string& fileName) {
    const std::string extension = LowerCaseExtension(fileName);
    for (const TPictureReader& reader : kPictureReaders)
        if (extension == reader.Extension) return &reader;
    return nullptr;
}

// The old picture goes first, so an unknown extension leaves the object without one.
bool TTextureImage::LoadImage(const std::string& fileName) {
    FreeImage();
    const TPictureReader* reader = PictureReaderFor(fileName);
    return reader != nullptr && (this->*reader->LoadFile)(fileName);
}

// Call this before turning the picture: the mask is freshly loaded and unturned, and a mismatch in
// orientation is not detected.
bool TTextureImage::LoadAlphaMask(const std::string& fileName) {
    if (!Image) return false;
    TTextureImage mask;
    if (!mask.LoadImage(fileName)) return false;
    return TakeAlphaFrom(mask);
}

bool TTextureImage::TakeAlphaFrom(const TTextureImage& mask) {
    if (!Image || !mask.Image || mask.Width != Width || mask.Height != Height) return false;
    // Both buffers went through the same final turn, so pixel i of one is pixel i of the other.
    const size_t pixelCount = size_t(Width) * Height;
    const uint8_t* source = mask.Image;
    for (size_t i = 0; i < pixelCount; ++i) {
        // The mean of red, green and blue, rounded: (sum / 765) x 255 = sum / 3, whose fraction is
        // 0, 1/3 or 2/3, so adding 1 before the division rounds to the nearest.
        const unsigned sum = unsigned(source[i * 4]) + source[i * 4 + 1] + source[i * 4 + 2];
        // A sum of 763 gives 254, 764 gives 255, and the largest, 765, also gives 255, so the
        // result always fits a byte.
        Image[i * 4 + 3] = uint8_t((sum + 1) / 3);
    }
    return true;
}

bool TTextureImage::MirrorHorizontal() {
    if (!Image) return false;
    for (uint32_t row = 0; row < Height; ++row) {
        // Swapping whole 32-bit pixels keeps the order of the four bytes inside each one.
        uint32_t* pixels = reinterpret_cast<uint32_t*>(Image + size_t(row) * Width * 4);
        std::reverse(pixels, pixels + Width);
    }
    return true;
}

bool TTextureImage::FlipVertical() {
    if (!Image) return false;
    const size_t rowBytes = size_t(Width) * 4;
    // A height of 0 is caught because Height - 1 would wrap round. With 5 rows, 0 swaps with 4 and
    // 1 with 3, and the middle row stays.
    for (uint32_t top = 0, bottom = Height ? Height - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(Image + top * rowBytes, Image + (top + 1) * rowBytes, Image + bottom * rowBytes);
    return true;
}

bool TTextureImage::Rotate180() {
    if (!MirrorHorizontal()) return false;
    return FlipVertical();
}

bool IsPowerOfTwo(uint32_t value) { return std::has_single_bit(value); }

// Returns the levels below the base, not the base itself: 8x2 gives 4x1, 2x1 and 1x1. The chain is
// empty for a 1x1 picture as well as for null pixels or a side that is not a power of two.
std::vector<TMipmapLevel> MakeMipmapChain(const uint8_t* rgba, uint32_t width, uint32_t height) {
    std::vector<TMipmapLevel> chain;
    if (!rgba || !IsPowerOfTwo(width) || !IsPowerOfTwo(height)) return chain;
    const uint8_t* above = rgba;
    uint32_t aboveWidth = width;
    while (width > 1 || height > 1) {
        const uint32_t newWidth = std::max(width / 2, 1u);
        const uint32_t newHeight = std::max(height / 2, 1u);
        TMipmapLevel level{newWidth, newHeight, std::vector<uint8_t>(size_t(newWidth) * newHeight * 4)};
        uint8_t* out = level.Pixels.data();
        const size_t rowBytes = size_t(aboveWidth) * 4;
        if (width > 1 && height > 1) {
            for (uint32_t y = 0; y < newHeight; ++y) {
                const uint8_t* top = above + size_t(y) * 2 * rowBytes;
                const uint8_t* bottom = top + rowBytes;
                // Each output pixel is the mean of a 2x2 block, channel by channel. Adding 2
                // before dividing by 4 rounds to the nearest: 10, 11, 11 and 11 sum to 43 and give
                // 11.
                for (uint32_t x = 0; x < newWidth; ++x, top += 8, bottom += 8)
                    for (int c = 0; c < 4; ++c)
                        *out++ = uint8_t((unsigned(top[c]) + top[c + 4] + bottom[c] + bottom[c + 4] + 2) / 4);
            }
        } else {
            // One row or one column: neighbours are 4 bytes apart either way.
            const size_t pairCount = size_t(newWidth) * newHeight;
            // Here the fraction is dropped, unlike in the 2x2 case: 10 and 11 give 10.
            for (size_t i = 0; i < pairCount; ++i)
                for (int c = 0; c < 4; ++c) *out++ = uint8_t((unsigned(above[i * 8 + c]) + above[i * 8 + 4 + c]) / 2);
        }
        chain.push_back(std::move(level));
        // Read from the stored level, because `level` has just been moved from.
        above = chain.back().Pixels.data();
        aboveWidth = newWidth;
        width = newWidth;
        height = newHeight;
    }
    return chain;
}

// Deletes the current texture name and makes another, so copies of the old name held elsewhere
// stop being valid. Without a picture the old texture is kept.
void TTextureImage::GenTexture(const std::vector<TMipmapLevel>* chain) {
    if (!Image) return;
    if (TextureId != 0) GL.glDeleteTextures(1, &TextureId);
    GL.glGenTextures(1, &TextureId);
    UploadTexture(chain);
}

// Expects TextureId to be generated already, and leaves that texture bound. A given chain must
// have been made from the present pixels; its sizes are not checked.
void TTextureImage::UploadTexture(const std::vector<TMipmapLevel>* chain) {
    if (!Image) return;
    GL.glBindTexture(GL_TEXTURE_2D, TextureId);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapS);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapT);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter);
    // The whole chain is built although GL_LINEAR samples only the base level.
    GLint largestSide = 0;
    // For other sizes largestSide stays 0, which sends them to GLU: 640x480 goes there, while
    // 1024x512 goes direct if the limit is at least 1024.
    if (IsPowerOfTwo(Width) && IsPowerOfTwo(Height)) GL.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestSide);
    const bool direct = largestSide > 0 && Width <= uint32_t(largestSide) && Height <= uint32_t(largestSide);
    if (!direct) {
        // GLU rescales sides that are not powers of two (or too large) before it builds the chain.
        GLU.gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, GLint(Width), GLint(Height), GL_RGBA, GL_UNSIGNED_BYTE,
                              Image);
        return;
    }
    // The same levels GLU would send, made here without its per-level conversions and queries.
    std::vector<TMipmapLevel> madeHere;
    if (!chain) {
        madeHere = MakeMipmapChain(Image, Width, Height);
        chain = &madeHere;
    }
    // Rows of 4-byte pixels meet any unpack alignment up to the default 4, which nothing changes.
    GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(Width), GLsizei(Height), 0, GL_RGBA, GL_UNSIGNED_BYTE, Image);
    for (size_t level = 0; level < chain->size(); ++level) {
        const TMipmapLevel& below = (*chain)[level];
        // The chain starts below the base, hence the + 1: for a 4x4 picture, entry 0 is the 2x2
        // level 1 and entry 1 the 1x1 level 2.
        GL.glTexImage2D(GL_TEXTURE_2D, GLint(level + 1), GL_RGBA, GLsizei(below.Width), GLsizei(below.Height), 0,
                        GL_RGBA, GL_UNSIGNED_BYTE, below.Pixels.data());
    }
}

// With no name yet, whatever texture was bound before stays bound.
void TTextureImage::Bind() {
    if (TextureId != 0) GL.glBindTexture(GL_TEXTURE_2D, TextureId);
}

// Image points into Pixels, so both are cleared together. Width, Height and the texture name keep
// their values; test Image to learn whether there is a picture.
void TTextureImage::FreeImage() {
    Pixels.reset();
    Image = nullptr;
}

// Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which become 96, or 12
// bytes. The 64-bit arithmetic keeps a large width from overflowing.
uint32_t TTextureImage::RowStride(int32_t bitsPerPixel) const {
    return uint32_t(((uint64_t(Width) * uint32_t(bitsPerPixel) + 31) & ~uint64_t(31)) / 8);
}

// Zero gets its own answer because countr_zero would return 32, which is no valid shift for a
// 32-bit value. 0xF800 gives 11.
int TTextureImage::LowestSetBit(uint32_t mask) { return mask == 0 ? -1 : std::countr_zero(mask); }

int TTextureImage::CountBits(uint32_t mask) { return std::popcount(mask); }

// Repeats the value's bits to fill the byte, so zero stays 0 and the largest value reaches 255.
// With 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. The value must fit in bitCount
// bits, or the repeats overlap.
uint8_t TTextureImage::ExpandChannel(uint32_t v, int bitCount) {
    switch (bitCount) {
    case 1: return v != 0 ? 255 : 0;
    case 2: return uint8_t((v * 64) | (v * 16) | (v * 4) | v);
    case 3: return uint8_t((v * 32) | (v * 4) | (v >> 1));
    case 4: return uint8_t((v * 16) | v);
    case 5: return uint8_t((v * 8) | (v >> 2));
    case 6: return uint8_t((v * 4) | (v >> 4));
    case 7: return uint8_t((v * 2) | (v >> 6));
    default: return uint8_t(v);
    }
}

void TTextureImage::SwapRedBlue() {
    if (!Pixels) return;
    const size_t pixelCount = size_t(Width) * Height;
    uint8_t* pixel = Pixels.get();
    for (size_t i = 0; i < pixelCount; ++i, pixel += 4) std::swap(pixel[0], pixel[2]);
}

// Tests Pixels and not Image because ReadPng calls this before FinishImage has set Image.
void TTextureImage::SetOpaque() {
    if (!Pixels) return;
    const size_t pixelCount = size_t(Width) * Height;
    uint8_t* pixel = Pixels.get();
    for (size_t i = 0; i < pixelCount; ++i, pixel += 4) pixel[3] = 255;
}

// Leaves the alpha bytes unwritten, so the caller must set them, as ReadPng does with SetOpaque.
// Source must be a separate buffer: the target grows by 4 bytes for every 3 read. rowPadding is
// skipped after each row, and swap exchanges the first and third channels.
void TTextureImage::Expand24To32(const uint8_t* source, size_t rowPadding, bool swap) {
    uint8_t* target = Pixels.get();
    const int first = swap ? 2 : 0;
    const int last = swap ? 0 : 2;
    for (uint32_t row = 0; row < Height; ++row) {
        for (uint32_t column = 0; column < Width; ++column, source += 3, target += 4) {
            target[first] = source[0];
            target[1] = source[1];
            target[last] = source[2];
        }
        source += rowPadding;
    }
}

bool TTextureImage::AllocatePixels(uint64_t width, uint64_t height) {
    // Checked in 64 bits before narrowing, so an oversized side cannot wrap into a small one. A
    // refusal leaves the object as it was.
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return false;
    Width = uint32_t(width);
    Height = uint32_t(height);
    // The new pixels are uninitialised, and Image is not set here, so a reader must fill them and
    // then call FinishImage.
    Pixels = std::make_unique_for_overwrite<uint8_t[]>(size_t(width * height * 4));
    return true;
}

void TTextureImage::FinishImage() {
    // Replaces the file's own depth, which ReadPng stores earlier, now that the pixels are RGBA.
    BitsPerPixel = 32;
    Image = Pixels.get();
}
