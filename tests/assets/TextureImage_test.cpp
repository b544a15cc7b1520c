/*
 * Encodes small pictures in memory, hands them to TTextureImage and compares the decoded pixels
 * with the picture that was encoded; the last test checks the GL calls of an upload instead. Good
 * files go from a fixture writer through a reader to LoadUpright, damaged ones to ExpectNoImage.
 * Tests that load by path write into a TTempFolder, and those that load JPEG by asset name also
 * swap the global Loader through TLoaderScope. LoadUpright turns the image's own buffer, so it may
 * run once per load unless the turn is undone.
 */
#include "assets/TextureImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "assets/Loader.h"
#include "assets/TextureImageFixtures.h"
#include "support/GLRecorder.h"

using fixtures::Picture;
using fixtures::TRgba;
using testing::ElementsAre;

namespace {

// Channels are just 0 or 255, values that survive narrowing to 5 or 6 bits and widening again.
// That lets the 16-bit files be compared exactly.
constexpr TRgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr TRgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255};
// Three pixels wide, so 24-bit rows carry one byte of padding and 4-bit rows an odd nibble.
const Picture kPicture = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kYellow}};

// A pixel of the picture as an effect sees it after MirrorHorizontal and FlipVertical: the buffer
// then holds the bottom row first, so y counted from the top is row Height - 1 - y.
TRgba Upright(const TTextureImage& t, uint32_t x, uint32_t yFromTop) {
    // In a 3 x 2 picture, x 1 of the top row is pixel (2 - 1 - 0) * 3 + 1 = 4, so its bytes start
    // at 16. The arithmetic is unsigned and unchecked: x and yFromTop must lie inside the picture,
    // and an image must be loaded.
    const uint8_t* p = t.Image + (size_t(t.Height - 1 - yFromTop) * t.Width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Loads like an effect does and returns the picture top row first.
Picture LoadUpright(TTextureImage& t) {
    // Both calls change t itself. A second LoadUpright on the same load would turn the pixels back
    // and return the picture the wrong way round.
    t.MirrorHorizontal();
    t.FlipVertical();
    Picture out(t.Height, std::vector<TRgba>(t.Width));
    for (uint32_t y = 0; y < t.Height; ++y)
        for (uint32_t x = 0; x < t.Width; ++x) out[y][x] = Upright(t, x, y);
    return out;
}

// Image is a plain pointer into the buffer that Pixels owns, so both are checked: a load that
// dropped the buffer but kept Image would leave a dangling pointer.
void ExpectNoImage(const TTextureImage& t) {
    EXPECT_EQ(t.Image, nullptr);
    EXPECT_EQ(t.Pixels, nullptr);
}

// A scratch folder that lives as long as the object. The process id in its name keeps test
// processes running side by side apart, but two objects alive in one process would share the
// folder, and the first destroyed would empty it for the other.
class TTempFolder {
public:
    TTempFolder() : path_(std::filesystem::temp_directory_path() / ("tarvex-glbmp-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~TTempFolder() { std::filesystem::remove_all(path_); }
    // Returns the full path for loading from disk. A failed write marks the test as failed but
    // does not stop it.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = (path_ / name).string();
        EXPECT_TRUE(fixtures::WriteFile(path, bytes));
        return path;
    }
    // Ends in a slash because callers append file names to it directly.
    std::string Path() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

// The bits are repeated from the top until eight are filled: 5 in 3 bits is 101, which becomes
// 10110110, or 0xB6. This maps 0 to 0 and the largest value of any width to 255, which a plain
// shift would not: 31 << 3 is just 248.
TEST(TextureImageHelpers, ExpandChannelRepeatsTheBitsOfNarrowChannels) {
    struct TCase { uint32_t value; int bits; uint8_t expected; };
    const TCase cases[] = {
        {1, 1, 255}, {0, 1, 0},    {1, 2, 0x55}, {3, 2, 255},   {5, 3, 0xB6},   {0xA, 4, 0xAA},
        {16, 5, 132}, {31, 5, 255}, {32, 6, 130}, {63, 6, 255},  {64, 7, 129},   {200, 8, 200},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TTextureImage::ExpandChannel(c.value, c.bits), c.expected) << c.value << " in " << c.bits << " bits";
}

TEST(TextureImageHelpers, MaskBitsAndRowStride) {
    // An empty mask has no lowest bit, hence -1 and not 0, which would be a valid shift.
    EXPECT_EQ(TTextureImage::LowestSetBit(0), -1);
    EXPECT_EQ(TTextureImage::LowestSetBit(0xF800), 11);
    EXPECT_EQ(TTextureImage::LowestSetBit(0x80000000u), 31);
    EXPECT_EQ(TTextureImage::CountBits(0x07E0), 6);
    EXPECT_EQ(TTextureImage::CountBits(0xFFFFFFFFu), 32);
    TTextureImage t;
    t.Width = 3;
    // BMP rows are padded to four bytes. Three pixels of 24 bits are 9 bytes, padded to 12; three
    // of 4 bits are 12 bits, so 2 bytes, padded to 4.
    EXPECT_EQ(t.RowStride(24), 12u);
    EXPECT_EQ(t.RowStride(4), 4u);
    EXPECT_EQ(t.RowStride(32), 12u);
    // One pixel past 32 tips a 1-bit row into a second group of four bytes: 33 bits need 5 bytes,
    // padded to 8.
    t.Width = 33;
    EXPECT_EQ(t.RowStride(1), 8u);
}

// The longer headers of 108 and 124 bytes move the palette and the pixels, so these cases fail if
// a reader assumes 40 bytes. Each case runs with both row orders, and both must give the same
// picture.
TEST(TextureImageBmp, EveryDepthAndRowOrderArrivesUpright) {
    struct TCase { int bits; uint32_t compression; uint32_t headerSize; };
    const TCase cases[] = {{32, 0, 40}, {24, 0, 40}, {16, 3, 40}, {16, 0, 40}, {8, 0, 40},
                          {4, 0, 40},  {8, 0, 124}, {24, 0, 108}};
    for (const TCase& c : cases) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression << ", header "
                                            << c.headerSize << (topDown ? ", top-down" : ", bottom-up"));
            fixtures::TBmpOptions options;
            options.bits = c.bits;
            options.compression = c.compression;
            options.headerSize = c.headerSize;
            options.topDown = topDown;
            const auto bytes = fixtures::MakeBmp(kPicture, options);
            TTextureImage t;
            ASSERT_TRUE(t.LoadBmpFromMemory(bytes.data(), bytes.size()));
            EXPECT_EQ(t.Width, 3u);
            EXPECT_EQ(t.Height, 2u);
            // The depth of the buffer, not of the file: whatever was read has been widened to
            // RGBA.
            EXPECT_EQ(t.BitsPerPixel, 32);
            // A 32-bit file's fourth byte (7 here) is not kept: every pixel is opaque.
            EXPECT_EQ(LoadUpright(t), kPicture);
        }
    }
}

TEST(TextureImageBmp, BitFieldChannelsWidenByRepeatingTheirBits) {
    // A middle grey shows how the low bits are filled, which the pure 0 and 255 of kPicture
    // cannot.
    const Picture grey = {{{128, 128, 128, 255}}};
    for (const uint32_t compression : {3u, 0u}) {
        fixtures::TBmpOptions options;
        options.bits = 16;
        options.compression = compression;
        const auto bytes = fixtures::MakeBmp(grey, options);
        TTextureImage t;
        ASSERT_TRUE(t.LoadBmpFromMemory(bytes.data(), bytes.size()));
        // 5-6-5: red and blue 16 of 31 -> 132, green 32 of 63 -> 130; without masks 5-5-5.
        const TRgba expected = compression == 3 ? TRgba{132, 130, 132, 255} : TRgba{132, 132, 132, 255};
        // One pixel has no order to turn, so the buffer is read without MirrorHorizontal and
        // FlipVertical.
        EXPECT_EQ(Upright(t, 0, 0), expected) << "compression " << compression;
    }
}

// Overwrites four bytes, lowest first as BMP stores them, in a copy that leaves the caller's bytes
// intact. Value 12 at offset 14 writes 12, 0, 0, 0 over the header size. An offset too near the
// end throws through at().
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (8 * i));
    return bytes;
}

// Starts from two good files and spoils one property in nearly every case, so a refusal points at
// one check. The offsets follow the order MakeBmp writes: 10 pixel offset, 14 header size, 18
// width, 22 height, 30 compression, 34 image size, 46 palette count.
TEST(TextureImageBmp, RefusesWhatItDoesNotReadAndDamagedFiles) {
    const auto rgb24 = fixtures::MakeBmp(kPicture);
    fixtures::TBmpOptions pal8;
    pal8.bits = 8;
    const auto rgb8 = fixtures::MakeBmp(kPicture, pal8);
    fixtures::TBmpOptions onebit;
    onebit.bits = 1;
    fixtures::TBmpOptions shortSize;
    // The rows take 12 * 2 = 24 bytes, and the header now claims 23.
    shortSize.sizeImageDelta = -1;
    auto badMagic = rgb24;
    badMagic[0] = 'X';
    auto cut = rgb24;
    // The byte removed is row padding, so all colours are still present; the file is refused all
    // the same because its last row is not complete.
    cut.pop_back();
    struct TCase { const char* name; std::vector<uint8_t> bytes; };
    // Several values are picked to break careless arithmetic. INT_MIN has no positive counterpart,
    // so a top-down height cannot simply be negated. An offset of 0xFFFFFFF0 plus 24 bytes of rows
    // wraps to 8 in 32 bits and would look as if it fitted.
    const TCase cases[] = {
        {"bad magic", badMagic},
        {"old core header", Patched(rgb24, 14, 12)},
        {"1 bit", fixtures::MakeBmp({{kBlack, kWhite}}, onebit)},
        {"run-length 8 bit", Patched(rgb8, 30, 1)},
        {"run-length 4 bit", Patched(rgb8, 30, 2)},
        {"zero width", Patched(rgb24, 18, 0)},
        {"negative width", Patched(rgb24, 18, uint32_t(-3))},
        {"width above the limit", Patched(rgb24, 18, kMaxTextureSide + 1)},
        {"height of INT_MIN", Patched(rgb24, 22, uint32_t(INT_MIN))},
        {"largest sides, tiny file", Patched(Patched(rgb24, 18, kMaxTextureSide), 22, kMaxTextureSide)},
        {"pixel rows cut short", cut},
        {"image size smaller than the rows", fixtures::MakeBmp(kPicture, shortSize)},
        {"image size beyond the file", Patched(rgb24, 34, 0x7FFFFFFF)},
        {"pixel offset beyond the file", Patched(rgb24, 10, 0xFFFFFFF0u)},
        {"palette runs out", Patched(rgb8, 46, 1000000)},
        {"header size beyond the file", Patched(rgb8, 14, 0xFFFFFF00u)},
        {"header only", std::vector<uint8_t>(rgb24.begin(), rgb24.begin() + 30)},
        {"empty", {}},
    };
    for (const TCase& c : cases) {
        TTextureImage t;
        EXPECT_FALSE(t.LoadBmpFromMemory(c.bytes.data(), c.bytes.size())) << c.name;
        ExpectNoImage(t);
    }
}

TEST(TextureImageTga, BothOriginsArriveUprightAndThirtyTwoBitsKeepAlpha) {
    // The colours are those of kPicture and just the alpha differs, so kPicture itself is the
    // expected result for 24 bits, where alpha is not stored and must come back as 255.
    const Picture translucent = {{{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, 30}},
                                 {{255, 255, 255, 40}, {0, 0, 0, 50}, {255, 255, 0, 60}}};
    for (const int bits : {24, 32}) {
        for (const bool topOrigin : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits" << (topOrigin ? ", top origin" : ""));
            // MakeTga puts a three-byte identification text between header and pixels; a reader
            // that did not skip it would shift all the colours.
            const auto bytes = fixtures::MakeTga(translucent, bits, topOrigin);
            TTextureImage t;
            ASSERT_TRUE(t.LoadTgaFromMemory(bytes.data(), bytes.size()));
            EXPECT_EQ(t.BitsPerPixel, 32);
            EXPECT_EQ(LoadUpright(t), bits == 32 ? translucent : kPicture);
        }
    }
}

TEST(TextureImageTga, RefusesColourMapsRunLengthOtherDepthsAndShortFiles) {
    auto cut = fixtures::MakeTga(kPicture, 24, false);
    // TGA rows have no padding here, so this removes a colour byte of the last pixel.
    cut.pop_back();
    auto zeroWidth = fixtures::MakeTga(kPicture, 24, false);
    zeroWidth[12] = zeroWidth[13] = 0;
    auto bigSides = fixtures::MakeTga(kPicture, 32, false);
    // Width and height are the little-endian pairs at 12 and 14. At 65535 each, four bytes a pixel
    // come to 17179344900, more than 32 bits can hold.
    bigSides[12] = bigSides[14] = 0xFF;
    bigSides[13] = bigSides[15] = 0xFF;
    struct TCase { const char* name; std::vector<uint8_t> bytes; };
    // The 16-bit, run-length and colour-mapped cases change header bytes while MakeTga still
    // writes three bytes a pixel. There is no lack of data, so the refusal has to come from the
    // header.
    const TCase cases[] = {
        {"colour-mapped", fixtures::MakeTga(kPicture, 24, false, 1, 1)},
        {"colour map on a true-colour file", fixtures::MakeTga(kPicture, 24, false, 2, 1)},
        {"run-length", fixtures::MakeTga(kPicture, 24, false, 10)},
        {"16 bits", fixtures::MakeTga(kPicture, 16, false)},
        {"pixels cut short", cut},
        {"zero width", zeroWidth},
        {"sides of 65535", bigSides},
        {"header cut short", std::vector<uint8_t>(10, 0)},
    };
    for (const TCase& c : cases) {
        TTextureImage t;
        EXPECT_FALSE(t.LoadTgaFromMemory(c.bytes.data(), c.bytes.size())) << c.name;
        ExpectNoImage(t);
    }
}

TEST(TextureImagePng, EveryColourTypeBecomesRgba) {
    TTextureImage t;
    if (!t.PngAvailable) GTEST_SKIP() << "the PNG library cannot be loaded";
    using Rows = std::vector<std::vector<uint8_t>>;
    struct TCase {
        const char* name;
        int colourType, bitDepth;
        Rows rows;  // 2 x 2, top row first
        Picture expected;
        std::vector<png_color> palette = {};
        std::vector<png_byte> transparency = {};
    };
    // Packed samples start at the high bits: 0x80 in one bit is white then black, and palette byte
    // 0x21 is entry 2 then entry 1. The transparency list covers two of the three palette entries,
    // so the third stays at 255.
    const TCase cases[] = {
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, Rows{{255, 0, 0, 0, 255, 0}, {0, 0, 255, 9, 8, 7}},
         Picture{{kRed, kGreen}, {kBlue, {9, 8, 7, 255}}}},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, Rows{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}},
         Picture{{{1, 2, 3, 4}, {5, 6, 7, 8}}, {{9, 10, 11, 12}, {13, 14, 15, 16}}}},
        {"grey 16 reduced to 8 bits", PNG_COLOR_TYPE_GRAY, 16, Rows{{0xAB, 0xCD, 0x12, 0x34}, {0xFF, 0xFF, 0, 0}},
         Picture{{{0xAB, 0xAB, 0xAB, 255}, {0x12, 0x12, 0x12, 255}}, {kWhite, kBlack}}},
        {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, Rows{{0x80}, {0x40}}, Picture{{kWhite, kBlack}, {kBlack, kWhite}}},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, Rows{{50, 60, 70, 80}, {90, 100, 110, 120}},
         Picture{{{50, 50, 50, 60}, {70, 70, 70, 80}}, {{90, 90, 90, 100}, {110, 110, 110, 120}}}},
        {"palette 4 bit with transparency", PNG_COLOR_TYPE_PALETTE, 4, Rows{{0x01}, {0x21}},
         Picture{{{10, 20, 30, 0}, {40, 50, 60, 128}}, {{70, 80, 90, 255}, {40, 50, 60, 128}}},
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {0, 128}},
    };
    for (const TCase& c : cases) {
        const auto bytes = fixtures::MakePng(2, 2, c.colourType, c.bitDepth, c.rows, c.palette, c.transparency);
        // One image object takes all the cases in turn, so each load must fully replace the
        // picture that LoadUpright turned before it.
        ASSERT_TRUE(t.LoadPngFromMemory(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(LoadUpright(t), c.expected) << c.name;
    }
}

TEST(TextureImagePng, DamagedFilesLeaveNoImage) {
    TTextureImage t;
    if (!t.PngAvailable) GTEST_SKIP() << "the PNG library cannot be loaded";
    const auto good = fixtures::MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    auto badCrc = good;
    // The file ends with a 12-byte end chunk, and the four bytes before that are the data chunk's
    // checksum, so 20 from the end still falls in the data it covers.
    badCrc[good.size() - 20] ^= 0xFF;  // inside the data chunk
    auto hugeSides = good;             // IHDR width and height, big-endian, at 16 and 20
    // Setting the second of four big-endian bytes turns a side of 2 into 0x00400002, or 4194306.
    hugeSides[17] = hugeSides[21] = 0x40;
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(good.begin(), good.begin() + 40), badCrc, hugeSides, {0x89, 'P', 'N', 'G'}, {}};
    for (const auto& bytes : cases) {
        EXPECT_FALSE(t.LoadPngFromMemory(bytes.data(), bytes.size())) << bytes.size() << " bytes";
        ExpectNoImage(t);
    }
}

// Each quadrant is 8 pixels a side, the size of a JPEG block, and MakeJpeg keeps chroma at full
// resolution. No block mixes two colours, which keeps coding errors small, and four different
// colours reveal a flip in either direction.
const Picture kQuadrants = [] {
    Picture p(16, std::vector<TRgba>(16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) p[y][x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
    return p;
}();

TEST(TextureImageJpeg, DecodesUprightAndOpaque) {
    const auto bytes = fixtures::MakeJpeg(kQuadrants);
    TTextureImage t;
    ASSERT_TRUE(t.LoadJpegFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(t.BitsPerPixel, 32);
    const Picture decoded = LoadUpright(t);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const TRgba want = kQuadrants[y][x], got = decoded[y][x];
            // Lossy coding: a stated tolerance on each channel, exact opaque alpha.
            EXPECT_NEAR(got.r, want.r, 12) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, 12) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, 12) << x << "," << y;
            EXPECT_EQ(got.a, 255);
        }
}

// The default error handler of libjpeg exits the process on a fatal error, and data that ends
// early merely raises a warning and is filled in. Both kinds of damage must come back as false
// here, with no half-decoded picture left.
TEST(TextureImageJpeg, DamagedDataReturnsFalseWithoutEndingTheProcess) {
    const auto good = fixtures::MakeJpeg(kQuadrants);
    auto noise = good;
    // Starts at 200 and stops before the last two bytes, which keeps the end marker. A 0xFF
    // followed by anything but zero reads as a marker in the coded data.
    for (size_t i = 200; i < noise.size() - 2; i += 7) noise[i] = 0xFF;  // markers in the entropy data
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),  // cut off
        std::vector<uint8_t>(good.begin(), good.begin() + 100),              // inside the tables
        noise, {0xFF, 0xD8}, {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, {}};
    for (const auto& bytes : cases) {
        TTextureImage t;
        EXPECT_FALSE(t.LoadJpegFromMemory(bytes.data(), bytes.size())) << bytes.size() << " bytes";
        ExpectNoImage(t);
    }
}

// Every Huffman-coded picture holds at most 512 pixels per byte of file; an arithmetic-coded one can
// claim any size in a few bytes and decoded to grey without a warning, a gigabyte for a hostile header.
TEST(TextureImageJpeg, AHeaderClaimingMorePixelsThanTheFileCanHoldIsRefused) {
    // The picture has 4194304 pixels, which at 512 a byte need 8192 bytes. With the standard
    // Huffman tables an unchanged block costs 6 bits, so 65536 blocks take about 49152 bytes and
    // pass.
    const auto huffman = fixtures::MakeUniformGreyJpeg(2048, 2048, false);
    const auto arithmetic = fixtures::MakeUniformGreyJpeg(2048, 2048, true);
    ASSERT_FALSE(huffman.empty());
    ASSERT_FALSE(arithmetic.empty());
    {
        // The most compressed picture Huffman coding makes: every block one grey.
        TTextureImage t;
        ASSERT_TRUE(t.LoadJpegFromMemory(huffman.data(), huffman.size())) << huffman.size() << " bytes";
        EXPECT_EQ(t.Width, 2048u);
        EXPECT_EQ(t.Height, 2048u);
    }
    auto bomb = arithmetic;
    // Rewrites the sides in the header and leaves the coded data alone. The claim is now 256
    // million pixels, or 1024000000 bytes as RGBA, where 512 pixels a byte would call for a file
    // of 500000 bytes.
    ASSERT_TRUE(fixtures::SetJpegFrameSize(bomb, 16000, 16000));
    for (const std::vector<uint8_t>& bytes : {arithmetic, bomb}) {
        TTextureImage t;
        EXPECT_FALSE(t.LoadJpegFromMemory(bytes.data(), bytes.size())) << bytes.size() << " bytes";
        ExpectNoImage(t);
    }
}

// The program-wide loader over a folder, restored afterwards.
class TLoaderScope {
public:
    // The current loader is moved into saved_ before the body installs the new one, so it is kept
    // and not destroyed by the assignment. If there was none, saved_ is null and the destructor
    // puts null back.
    explicit TLoaderScope(const std::string& folder) : saved_(std::move(Loader)) {
        Loader = std::make_unique<TLoader>(TAssetSource::Folder(folder));
    }
    ~TLoaderScope() { Loader = std::move(saved_); }

private:
    std::unique_ptr<TLoader> saved_;
};

TEST(TextureImageLoadImage, ExtensionChoosesTheReaderWithoutRegardToCase) {
    TTempFolder folder;
    // Declared after the folder and so destroyed first: the old loader is back before the files
    // are removed.
    TLoaderScope loader(folder.Path());
    const auto bmp = fixtures::MakeBmp(kPicture);
    const auto jpeg = fixtures::MakeJpeg(kQuadrants);
    folder.File("a.BMP", bmp);
    folder.File("b.Tga", fixtures::MakeTga(kPicture, 24, false));
    folder.File("c.JPG", jpeg);
    folder.File("d.jpga", jpeg);
    folder.File("e.gif", bmp);  // BMP bytes: refused by name, not by content
    folder.File("f", bmp);
    // The reverse of the .gif case: the name picks the BMP reader, and JPEG content does not make
    // it fall back to another.
    folder.File("g.bmp", jpeg);
    struct TCase { std::string name; bool loads; uint32_t width; };
    const TCase cases[] = {
        // BMP and TGA come from disk by path, JPEG through the loader by asset name.
        {folder.Path() + "a.BMP", true, 3}, {folder.Path() + "b.Tga", true, 3}, {"c.JPG", true, 16},
        {"d.jpga", true, 16}, {folder.Path() + "e.gif", false, 0}, {folder.Path() + "f", false, 0},
        {folder.Path() + "g.bmp", false, 0}, {folder.Path() + "missing.bmp", false, 0}, {"missing.jpg", false, 0},
    };
    for (const TCase& c : cases) {
        TTextureImage t(c.name);
        EXPECT_EQ(t.Image != nullptr, c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(t.Width, c.width) << c.name;
        }
        // Loads again into an object that has already loaded or failed, which must give the same
        // answer as the constructor did.
        EXPECT_EQ(t.LoadImage(c.name), c.loads) << c.name;
    }
}

TEST(TextureImageAlphaMask, AlphaIsTheMeanOfTheMaskColours) {
    TTempFolder folder;
    const Picture white = {{kWhite, kWhite, kWhite}};
    const std::string image = folder.File("image.bmp", fixtures::MakeBmp(white));
    // The third pixel tests rounding: (1 + 1 + 0) / 3 is 0.67 and must give alpha 1, where cutting
    // off the fraction would give 0.
    const std::string mask = folder.File("mask.bmp", fixtures::MakeBmp({{kWhite, kBlack, {1, 1, 0, 255}}}));
    const std::string narrow = folder.File("narrow.bmp", fixtures::MakeBmp({{kWhite, kBlack}}));

    TTextureImage t(image);
    ASSERT_NE(t.Image, nullptr);
    EXPECT_FALSE(t.LoadAlphaMask(narrow));
    EXPECT_FALSE(t.LoadAlphaMask(folder.Path() + "missing.bmp"));
    EXPECT_EQ(LoadUpright(t), white) << "a refused mask leaves alpha at 255";
    // Each call undoes itself when repeated. Without this the LoadUpright after the mask would
    // start from a turned buffer and read the three pixels in the wrong order.
    t.MirrorHorizontal();  // back to the loaded layout
    t.FlipVertical();

    ASSERT_TRUE(t.LoadAlphaMask(mask));
    const Picture masked = LoadUpright(t);
    EXPECT_EQ(masked[0][0].a, 255);
    EXPECT_EQ(masked[0][1].a, 0);
    EXPECT_EQ(masked[0][2].a, 1);
    EXPECT_EQ(masked[0][2].r, 255) << "colours stay";

    // With no picture loaded there is nothing to put a mask on, so even a good mask is refused.
    TTextureImage empty;
    EXPECT_FALSE(empty.LoadAlphaMask(mask));
}

TEST(TextureImageTexture, GenTextureUploadsMipmapsAndReplacesTheOldName) {
    // Static so that the lambda below reaches it without a capture. It outlives one run of the
    // test, hence the clear.
    static std::vector<GLuint> deleted;
    deleted.clear();
    TGLRecorder recorder;
    // Deletions go to this list and no longer to the recorder, so they do not appear among its
    // calls.
    GL.glDeleteTextures = [](GLsizei count, const GLuint* names) { deleted.insert(deleted.end(), names, names + count); };

    TTextureImage empty;
    empty.GenTexture();
    empty.Bind();
    EXPECT_TRUE(recorder.Calls().empty()) << "no image, no texture";
    EXPECT_FALSE(empty.MirrorHorizontal());
    EXPECT_FALSE(empty.FlipVertical());

    {
        const auto bytes = fixtures::MakeBmp(kPicture);
        TTextureImage t;
        ASSERT_TRUE(t.LoadBmpFromMemory(bytes.data(), bytes.size()));
        // Filter and wrap are sent by GenTexture as texture parameters, so they are set before it.
        t.MagFilter = GL_NEAREST;
        t.WrapT = GL_CLAMP;
        t.GenTexture();
        // The numbers are GL constants: 9728 is the GL_NEAREST and 10496 the GL_CLAMP set above,
        // while 9729 and 10497 are the untouched defaults. A 3 x 2 picture is not a power of two,
        // so it goes through GLU.
        EXPECT_THAT(recorder.Calls(),
                    ElementsAre("glGenTextures(1, ptr)", "glBindTexture(3553, 1)",
                                "glTexParameteri(3553, 10242, 10497)", "glTexParameteri(3553, 10243, 10496)",
                                "glTexParameteri(3553, 10240, 9728)", "glTexParameteri(3553, 10241, 9729)",
                                "gluBuild2DMipmaps(3553, 6408, 3, 2, 6408, 5121, ptr)"));
        EXPECT_TRUE(deleted.empty());
        // A second call takes a new name, 2, and must delete name 1, or that texture would leak.
        t.GenTexture();
        EXPECT_THAT(deleted, ElementsAre(1u));
        EXPECT_EQ(t.TextureId, 2u);
        recorder.Clear();
        t.Bind();
        EXPECT_THAT(recorder.Calls(), ElementsAre("glBindTexture(3553, 2)"));
    }
    // The object went out of scope at the brace. The empty image adds nothing to the list, since
    // it never had a name.
    EXPECT_THAT(deleted, ElementsAre(1u, 2u)) << "destruction deletes the texture";

    // Sides that are powers of two the context takes go up level by level from our own chain;
    // beyond the context's largest side GLU scales them down.
    for (const GLint largestSide : {4, 2}) {
        static GLint reported = 0;
        // A static is initialised once, so each round assigns its value here.
        reported = largestSide;
        // Answers whatever is asked with the same number, which stands for the largest side.
        GL.glGetIntegerv = [](GLenum, GLint* value) { *value = reported; };
        TTextureImage square;
        // Filled by hand, without a file: Image has to point into the buffer Pixels owns, and 4 x
        // 4 pixels of four bytes need 64 bytes.
        square.Width = square.Height = 4;
        square.Pixels = std::make_unique<uint8_t[]>(4 * 4 * 4);
        square.Image = square.Pixels.get();
        recorder.Clear();
        square.GenTexture();
        // With a limit of 4 the chain halves from 4 to 2 to 1, three uploads. With a limit of 2
        // the side of 4 is too large, and a single GLU call takes its place.
        const auto uploads = recorder.CallsNamed(largestSide == 4 ? "glTexImage2D" : "gluBuild2DMipmaps");
        if (largestSide == 4)
            EXPECT_THAT(uploads, ElementsAre("glTexImage2D(3553, 0, 6408, 4, 4, 0, 6408, 5121, ptr)",
                                             "glTexImage2D(3553, 1, 6408, 2, 2, 0, 6408, 5121, ptr)",
                                             "glTexImage2D(3553, 2, 6408, 1, 1, 0, 6408, 5121, ptr)"));
        else
            EXPECT_EQ(uploads.size(), 1u);
    }
}

}  // namespace
