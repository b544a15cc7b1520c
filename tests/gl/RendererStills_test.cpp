// The ES renderer draws the production as the system's OpenGL 1.1 does: the capture's stills at
// nine times across every scene, at the window's 640x376 and at 1280x720 (drawn offscreen as a
// video frame is), made by both renderers in the same run and compared value by value.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTimes = "5,25,48,60,95,120,150,190,220";
constexpr const char* kStillNames[] = {"frame_005.000.png", "frame_025.000.png", "frame_048.000.png",
                                       "frame_060.000.png", "frame_095.000.png", "frame_120.000.png",
                                       "frame_150.000.png", "frame_190.000.png", "frame_220.000.png"};
// The bounds per still: the mean difference of the colour values, in levels of 255, and the share
// of values that differ by more than kFarLevels.
constexpr double kMeanLevelsBound = 0.5;
constexpr int kFarLevels = 8;
constexpr double kFarShareBound = 0.001;

struct TRgbPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Values;  // RGB, top row first
};

TRgbPicture ReadPng(const fs::path& path) {
    TRgbPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.Values.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.Values.data(), 0, nullptr)) return {};
    picture.Width = int(image.width);
    picture.Height = int(image.height);
    return picture;
}

void Capture(const char* renderer, const char* sizeOption, const fs::path& folder) {
    const std::string command = std::string(CAPTURE_PATH) + " --renderer " + renderer + " " + sizeOption +
                                " --times " + kTimes + " --archive " + TARVEX_DATA_ARCHIVE + " -o " + folder.string() +
                                " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

TEST(RendererStills, BothRenderersDrawTheStillsWithinTheBounds) {
    const fs::path root = fs::temp_directory_path() / ("tarvex-renderer-stills-" + std::to_string(::getpid()));
    const struct {
        const char* Option;
        int Width, Height;
    } sizes[] = {{"", 640, 376}, {"--size 1280x720", 1280, 720}};
    for (const auto& size : sizes) {
        const fs::path gl1 = root / ("gl1-" + std::to_string(size.Width));
        const fs::path gles3 = root / ("gles3-" + std::to_string(size.Width));
        Capture("gl1", size.Option, gl1);
        Capture("gles3", size.Option, gles3);
        for (const char* name : kStillNames) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.Width) + "x" + std::to_string(size.Height));
            const TRgbPicture expected = ReadPng(gl1 / name);
            const TRgbPicture actual = ReadPng(gles3 / name);
            ASSERT_EQ(expected.Width, size.Width);
            ASSERT_EQ(expected.Height, size.Height);
            ASSERT_EQ(actual.Width, expected.Width);
            ASSERT_EQ(actual.Height, expected.Height);
            double total = 0;
            size_t far = 0;
            for (size_t i = 0; i < expected.Values.size(); ++i) {
                const int difference = std::abs(int(expected.Values[i]) - int(actual.Values[i]));
                total += difference;
                far += difference > kFarLevels;
            }
            const double count = double(expected.Values.size());
            const double mean = total / count, farShare = double(far) / count;
            std::printf("%-18s %4dx%-4d mean %.3f levels, %.4f %% more than %d apart\n", name, size.Width,
                        size.Height, mean, farShare * 100, kFarLevels);
            EXPECT_LE(mean, kMeanLevelsBound);
            EXPECT_LE(farShare, kFarShareBound);
        }
    }
    fs::remove_all(root);
}
