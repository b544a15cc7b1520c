// The encoder on its own, fed frames made in the test: no drawing, so it also runs under
// ThreadSanitizer, with the GL thread's side played by the test and the queue between them.
#include "VideoEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DecodedMedia.h"

namespace {

// Small sides keep the per-pixel checks quick, and their being unequal would expose swapped sides
// or a wrong row length.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// 44100 / 25 is exactly 1764, so every picture takes the same amount of sound: 3528 values over
// both channels.
constexpr int kSamplesPerFrame = 44100 / 25;  // stereo sample frames per picture at 25 fps
constexpr int kFrames = 4 * TVideoEncoder::kQueueFrames;  // enough for the queue to fill and wait

// A picture that differs in every frame, row and column: blue, green, red.
uint8_t Blue(int frame, int x, int y) { return uint8_t(x * 7 + frame * 13 + y); }
// The column plays no part here, so blue and red tell columns apart. Sums wrap at 256: row 24 of
// frame 0 gives 264, stored as 8.
uint8_t Green(int frame, int /*x*/, int y) { return uint8_t(y * 11 + frame); }
uint8_t Red(int frame, int x, int y) { return uint8_t(x + y * 3 + frame * 5); }
// One ramp runs on across frames: index 3528 of frame 0 would equal index 0 of frame 1, so a lost
// or repeated sample shifts all that follow. That value, 3528 * 37 = 130536, wraps to -536 in 16
// bits.
int16_t Sample(int frame, int index) { return int16_t((frame * kSamplesPerFrame * 2 + index) * 37); }

class VideoEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is in the path, so tests of this fixture don't delete each
        // other's files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarvex_encoder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that died before TearDown may have left its folder behind.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // FFV1 and PCM lose nothing, which is what lets the test compare for equality instead of
    // within a tolerance.
    static TVideoSettings LosslessSettings() {
        TVideoSettings settings;
        settings.Container = "matroska";
        settings.Width = kWidth;
        settings.Height = kHeight;
        settings.Rate = TFrameRate{25, 1};
        settings.Video = TVideoCodec::Ffv1;
        settings.Audio = TAudioCodec::Pcm;
        return settings;
    }

    std::filesystem::path folder_;
};

TEST_F(VideoEncoderTest, FramesPassTheQueueInOrderAndArriveExactly) {
    ASSERT_TRUE(TVideoEncoder::ContainerHolds("matroska", TAudioCodec::Pcm));
    const std::string path = (folder_ / "out.mkv").string();
    TVideoEncoder encoder;
    const TEncoderStatus opened = encoder.Open(LosslessSettings(), path);
    ASSERT_TRUE(opened) << opened.Failure;
    for (int frame = 0; frame < kFrames; ++frame) {
        // The message is evaluated only when the assertion fails, so Finish() is called here just
        // to fetch the reason for a null slot.
        TEncoderFrame* slot = encoder.AcquireFrame();
        ASSERT_NE(slot, nullptr) << encoder.Finish().Failure;
        slot->Pixels.resize(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)  // bottom row first, as OpenGL reads them
            for (int x = 0; x < kWidth; ++x) {
                // Four bytes a pixel, rows without padding: x = 2, y = 1 starts at (64 + 2) * 4 =
                // 264.
                uint8_t* pixel = &slot->Pixels[(size_t(y) * kWidth + size_t(x)) * 4];
                pixel[0] = Blue(frame, x, y);
                pixel[1] = Green(frame, x, y);
                pixel[2] = Red(frame, x, y);
                pixel[3] = 255;
            }
        slot->Samples.resize(size_t(kSamplesPerFrame) * 2);
        for (int i = 0; i < kSamplesPerFrame * 2; ++i) slot->Samples[size_t(i)] = Sample(frame, i);
        encoder.Submit(slot);
    }
    // The file is read back only after Finish(), once the frames still queued have been written.
    const TEncoderStatus finished = encoder.Finish();
    ASSERT_TRUE(finished) << finished.Failure;
    EXPECT_FALSE(encoder.Failed());

    TDecodedMedia media;
    std::string error;
    ASSERT_TRUE(DecodeMedia(path, media, error)) << error;
    // These assertions stop the test before the loops below could index past the decoded data.
    ASSERT_EQ(media.Pictures.size(), size_t(kFrames));
    ASSERT_EQ(media.Width, kWidth);
    ASSERT_EQ(media.Height, kHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::vector<uint8_t>& picture = media.Pictures[size_t(frame)];
        // Counting gives one failure per bad frame rather than up to 3072.
        int wrong = 0;
        for (int row = 0; row < kHeight; ++row)  // top row first
            for (int x = 0; x < kWidth; ++x) {
                // Undoes the bottom-up order of the input: decoded row 0 is y = 47, row 47 is y =
                // 0.
                const int y = kHeight - 1 - row;
                const uint8_t* rgb = &picture[(size_t(row) * kWidth + size_t(x)) * 3];
                if (rgb[0] != Red(frame, x, y) || rgb[1] != Green(frame, x, y) || rgb[2] != Blue(frame, x, y)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
    ASSERT_EQ(media.Samples.size(), size_t(kFrames) * kSamplesPerFrame * 2);
    for (int frame = 0; frame < kFrames; ++frame)
        for (int i = 0; i < kSamplesPerFrame * 2; ++i)
            ASSERT_EQ(media.Samples[size_t(frame) * kSamplesPerFrame * 2 + size_t(i)], Sample(frame, i))
                << "frame " << frame << ", sample " << i;
}

TEST_F(VideoEncoderTest, AFileThatCannotBeWrittenIsAnErrorAndMakesNoFile) {
    TVideoEncoder encoder;
    // SetUp makes only the parent, so this folder is missing and the open must fail.
    const std::string path = (folder_ / "no such folder" / "out.mkv").string();
    const TEncoderStatus opened = encoder.Open(LosslessSettings(), path);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.Failure.find("cannot write " + path), std::string::npos) << opened.Failure;
    // The caller finishes a refused encoder too; the failure stands.
    EXPECT_EQ(encoder.Finish().Failure, opened.Failure);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "no such folder"));
}

}  // namespace
