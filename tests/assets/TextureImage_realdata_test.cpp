// The texture loader against files no one on this project wrote: BMP Suite and PngSuite from the
// shared real-data folder. Skipped with a message when the folder is absent.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/TextureImage.h"

namespace fs = std::filesystem;

namespace {

// An unset variable gives an empty path, which REQUIRE_REALDATA must test for itself: an empty
// path joined with "bmp/bmpsuite" is a relative path that could exist under the working directory.
fs::path RealData() {
    const char* dir = std::getenv("TARVEX_REALDATA_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// Declares folder in the scope of the caller and leaves the test through GTEST_SKIP, which returns
// from the function it stands in. It therefore belongs directly in a test body, once per scope and
// before anything that reads folder. The directory check also protects FilesUnder, whose iterator
// throws on a folder that is not there.
#define REQUIRE_REALDATA(sub)                                                                     \
    const fs::path folder = RealData() / (sub);                                                  \
    if (RealData().empty() || !fs::is_directory(folder))                                          \
        GTEST_SKIP() << "real-data folder " << folder << " is absent (TARVEX_REALDATA_DIR)";

// The extension includes the dot and is compared with case, so ".bmp" does not pick up "A.BMP".
std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps failure messages in the same order
    // from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The expected picture, decoded straight with the PNG library: RGBA rows, top row first.
bool ReadExpected(const fs::path& file, png_image& image, std::vector<uint8_t>& pixels) {
    // The simplified PNG interface wants a zeroed structure with its version set before the first
    // call.
    image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    // Set between the two read calls: beginning the read fills in the file's own format, and
    // PNG_IMAGE_SIZE below depends on the format chosen here.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 means tightly packed rows, top row first. Finishing the read also releases
    // what the library holds for the image, so callers free nothing.
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

TEST(TextureImageRealData, GoodBmpSuiteFilesMatchTheirExpectedPictures) {
    REQUIRE_REALDATA("bmp/bmpsuite");
    struct TCase { const char* file; const char* expected; int tolerance; };
    // The reference pictures widen 5- and 6-bit channels by rounding, the loader by repeating bits:
    // those files may differ by one level.
    const TCase cases[] = {
        {"pal4", "pal4", 0},       {"pal4gs", "pal4gs", 0},       {"pal8-0", "pal8", 0},
        {"pal8", "pal8", 0},       {"pal8gs", "pal8gs", 0},       {"pal8nonsquare", "pal8nonsquare-e", 0},
        {"pal8topdown", "pal8", 0}, {"pal8v4", "pal8", 0},         {"pal8v5", "pal8", 0},
        {"pal8w124", "pal8w124", 0}, {"pal8w125", "pal8w125", 0}, {"pal8w126", "pal8w126", 0},
        {"rgb16-565", "rgb16-565", 1}, {"rgb16-565pal", "rgb16-565", 1}, {"rgb16", "rgb16", 1},
        {"rgb16bfdef", "rgb16", 1}, {"rgb24", "rgb24", 0},         {"rgb24pal", "rgb24", 0},
        {"rgb32", "rgb24", 0},     {"rgb32bfdef", "rgb24", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TTextureImage t;
        // An ASSERT here ends the whole test, so the files after the first one that fails to load
        // are not compared.
        ASSERT_TRUE(t.LoadImage((folder / "g" / (std::string(c.file) + ".bmp")).string()));
        t.MirrorHorizontal();
        t.FlipVertical();
        png_image expected;
        std::vector<uint8_t> want;
        ASSERT_TRUE(ReadExpected(folder / "html" / (std::string(c.expected) + ".png"), expected, want));
        ASSERT_EQ(t.Width, expected.width);
        ASSERT_EQ(t.Height, expected.height);
        int worst = 0;
        for (uint32_t y = 0; y < t.Height; ++y) {
            // The texture holds the bottom row first; the reference the top row.
            const uint8_t* got = t.Image + size_t(t.Height - 1 - y) * t.Width * 4;
            const uint8_t* ref = want.data() + size_t(y) * t.Width * 4;
            // Alpha is compared with the colours, and only the largest difference is kept, so a
            // bad file reports one number instead of a failure per channel.
            for (uint32_t i = 0; i < t.Width * 4; ++i) worst = std::max(worst, std::abs(int(got[i]) - int(ref[i])));
        }
        // An example of the one level allowed: 5-bit 3 is 3 * 255 / 31 = 24.7, rounded to 25,
        // while repeating its bits gives 00011000, which is 24.
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(TextureImageRealData, GoodBmpSuiteFilesOutsideTheFormatsReadAreRefused) {
    REQUIRE_REALDATA("bmp/bmpsuite");
    // 1 bit, run-length, and the old core header.
    for (const char* name : {"pal1", "pal1bg", "pal1wb", "pal4rle", "pal8rle", "pal8os2"}) {
        TTextureImage t;
        EXPECT_FALSE(t.LoadImage((folder / "g" / (std::string(name) + ".bmp")).string())) << name;
        EXPECT_EQ(t.Image, nullptr) << name;
    }
}

// Walks the whole suite, damaged files included, without saying which should load. What must hold
// is that the return value and the image agree.
TEST(TextureImageRealData, EveryBmpSuiteFileLoadsOrIsRefusedCleanly) {
    REQUIRE_REALDATA("bmp/bmpsuite");
    int loaded = 0, refused = 0;
    for (const fs::path& file : FilesUnder(folder, ".bmp")) {
        TTextureImage t;
        const bool ok = t.LoadImage(file.string());
        EXPECT_EQ(ok, t.Image != nullptr) << file;
        if (ok) {
            EXPECT_GT(t.Width * t.Height, 0u) << file;
            EXPECT_EQ(t.BitsPerPixel, 32) << file;
            ++loaded;
        } else {
            EXPECT_EQ(t.Pixels, nullptr) << file;
            ++refused;
        }
    }
    // Without these two checks an empty folder would pass, since the loop would have nothing to
    // test.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    std::printf("BMP Suite: %d loaded, %d refused\n", loaded, refused);
}

TEST(TextureImageRealData, EveryPngSuiteFileLoadsUnlessCorrupt) {
    REQUIRE_REALDATA("png/pngsuite");
    TTextureImage probe;
    if (!probe.PngAvailable) GTEST_SKIP() << "the PNG library cannot be loaded";
    int count = 0;
    for (const fs::path& file : FilesUnder(folder, ".png")) {
        // PngSuite names its deliberately corrupt files with a leading x.
        const bool corrupt = file.filename().string().front() == 'x';
        TTextureImage t;
        const bool ok = t.LoadImage(file.string());
        EXPECT_EQ(ok, !corrupt) << file;
        EXPECT_EQ(ok, t.Image != nullptr) << file;
        if (ok) {
            png_image header{};
            // Reads just the header, as an independent source for the expected sides.
            header.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_file(&header, file.c_str())) << file;
            EXPECT_EQ(t.Width, header.width) << file;
            EXPECT_EQ(t.Height, header.height) << file;
            // Needed because the read is never finished, which would otherwise release the
            // library's state.
            png_image_free(&header);
        }
        ++count;
    }
    // Guards against a partly copied suite passing with few files tried.
    EXPECT_GT(count, 100);
}

}  // namespace
