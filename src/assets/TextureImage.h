#pragma once
// TTextureImage: one texture image. Reads BMP, TGA, PNG and JPEG files into one pixel buffer of 4 bytes per
// pixel (red, green, blue, alpha), can take the alpha channel from a second "mask" picture, and
// uploads the buffer as a mipmapped RGBA texture.
//
// An effect uses it in a fixed sequence: construct with the file name (which loads it), optionally
// LoadAlphaMask, MirrorHorizontal, FlipVertical, GenTexture; then it binds TextureId when drawing.
//
// Row order: every reader leaves the picture's bottom row at the start of Pixels and then turns the
// buffer by 180 degrees, so after a load row 0 is the picture's top row, mirrored. The effects'
// MirrorHorizontal plus FlipVertical undo that, so the texture goes up bottom row first and texture
// coordinate t = 0 is the picture's bottom edge.
//
// Made, read from files and uploaded on the thread that owns the OpenGL context. Decoding from
// memory, the alpha mask, the turns and MakeMipmapChain touch nothing but the object itself, so a
// worker may run them on an image no other thread uses (TTextureBatch does). Readers write no messages: a refused or
// damaged file makes the reader return false and leaves no image.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/WholeFile.h"

// One level of a mipmap chain: Width x Height x 4 bytes, red, green, blue, alpha, rows without padding.
struct TMipmapLevel {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels;
};

// The levels below a width x height RGBA picture whose sides are powers of two, down to 1 x 1, each
// made from the one above as GLU's mipmap builder makes it: a 2 x 2 box rounded to the nearest
// ((a + b + c + d + 2) / 4), and a 2 x 1 box rounded down ((a + b) / 2) once one side is 1. Plain
// code that any thread may run; the upload then sends the levels as they are.
std::vector<TMipmapLevel> MakeMipmapChain(const uint8_t* rgba, uint32_t width, uint32_t height);
bool IsPowerOfTwo(uint32_t value);
// The file name's extension with its dot, in lower case (".jpg"); empty when the name has none.
std::string LowerCaseExtension(const std::string& fileName);

// Largest side accepted from any file, and what that allows the pixel buffer to grow to.
inline constexpr uint32_t kMaxTextureSide = 16384;
inline constexpr uint64_t kMaxPixelBytes = uint64_t(kMaxTextureSide) * kMaxTextureSide * 4;

class TTextureImage {
public:
    TTextureImage();
    // Loads the file; a failed load leaves an object without image.
    explicit TTextureImage(const std::string& fileName);
    ~TTextureImage();
    TTextureImage(const TTextureImage&) = delete;
    TTextureImage& operator=(const TTextureImage&) = delete;

    uint32_t Width = 0;
    uint32_t Height = 0;
    // The depth found in the file while reading (bits per sample for PNG); 32 once converted.
    int32_t BitsPerPixel = 0;
    // The finished pixels; null while there is no image, else Pixels.get().
    uint8_t* Image = nullptr;
    // Width x Height x 4 bytes, red, green, blue, alpha, rows without padding.
    std::unique_ptr<uint8_t[]> Pixels;
    GLuint TextureId = 0;
    // 256 entries of blue, green, red, reserved from a palette BMP; for a 16-bit BMP its first three
    // 32-bit words (little-endian) hold the red, green and blue masks instead.
    std::array<uint8_t, 1024> Palette{};
    GLint MinFilter = GL_LINEAR;
    GLint MagFilter = GL_LINEAR;
    GLint WrapS = GL_REPEAT;
    GLint WrapT = GL_REPEAT;
    // Byte size of the pixel block read from a BMP or TGA file.
    int32_t ImageSize = 0;
    bool PngAvailable = false;
    // Why the last JPEG decode refused its bytes (the decoder's message or one of our limits), for
    // the caller's report; empty after a success.
    std::string RefusedBecause;

    // Chooses the reader from kPictureReaders by the extension, compared without regard to case.
    bool LoadImage(const std::string& fileName);
    bool LoadBmp(const std::string& fileName);
    bool LoadTga(const std::string& fileName);
    bool LoadPng(const std::string& fileName);
    // Through the program-wide asset loader.
    bool LoadJpeg(const std::string& fileName);

    // The same readers over bytes already in memory (the file readers use them; so do the fuzz
    // targets and the tests).
    bool LoadBmpFromMemory(const uint8_t* data, size_t size);
    bool LoadTgaFromMemory(const uint8_t* data, size_t size);
    bool LoadPngFromMemory(const uint8_t* data, size_t size);
    bool LoadJpegFromMemory(const uint8_t* data, size_t size);

    // Takes the alpha channel from the mean of the mask picture's red, green and blue.
    bool LoadAlphaMask(const std::string& fileName);
    // The same from a mask already loaded; false (and nothing changed) without both images or when
    // their sizes differ.
    bool TakeAlphaFrom(const TTextureImage& mask);

    bool MirrorHorizontal();
    bool FlipVertical();
    bool Rotate180();

    // Makes the texture and uploads the image with its whole mipmap chain. A picture whose sides
    // are powers of two that the context takes goes up level by level from MakeMipmapChain (chain,
    // when given, is that chain made beforehand); any other goes through GLU, which also rescales
    // it to powers of two.
    void GenTexture(const std::vector<TMipmapLevel>* chain = nullptr);
    // The upload of GenTexture into the texture name the image has already.
    void UploadTexture(const std::vector<TMipmapLevel>* chain = nullptr);
    void Bind();
    void FreeImage();

    // Helpers of the readers, public for the tests.
    uint32_t RowStride(int32_t bitsPerPixel) const;
    static int LowestSetBit(uint32_t mask);
    static int CountBits(uint32_t mask);
    static uint8_t ExpandChannel(uint32_t value, int bitCount);
    void SwapRedBlue();
    void SetOpaque();
    // Copies Height rows of Width 3-byte pixels from source into Pixels, skipping rowPadding source
    // bytes after each row; with swap, source bytes 0, 1, 2 go to target bytes 2, 1, 0. Byte 3 of
    // each target pixel is left alone. The source must hold Height x (3 x Width + rowPadding) bytes.
    void Expand24To32(const uint8_t* source, size_t rowPadding, bool swap);

private:
    // Sets Width and Height and allocates Pixels (uninitialised); false when a side is 0 or above
    // kMaxTextureSide.
    bool AllocatePixels(uint64_t width, uint64_t height);
    // Makes the freshly converted Pixels the image.
    void FinishImage();
    bool ReadBmpPixels(const uint8_t* block, bool topDown);
    // Reads a PNG from an open file or from a memory source (one of the two is null); sourceBytes is
    // the size of the whole source.
    bool ReadPng(std::FILE* file, void* memorySource, uint64_t sourceBytes);
    // Decodes a whole JPEG file held in memory.
    bool DecodeJpeg(const uint8_t* data, size_t size);

    bool pngBound_ = false;
};

// A picture reader for one file extension. Adding a picture format is one row of kPictureReaders.
struct TPictureReader {
    const char* Extension;  // lower case, dot included
    bool (TTextureImage::*LoadFile)(const std::string& fileName);
};

// The reader for the file name's extension, compared without regard to case; null for none.
const TPictureReader* PictureReaderFor(const std::string& fileName);

