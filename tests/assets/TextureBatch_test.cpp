// The load's texture batch against a load one by one: the same pictures, the same console lines,
// the texture names at once and the uploads in the order the textures were asked for.
#include "assets/TextureBatch.h"

#include <optional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

#include "assets/Loader.h"
#include "assets/TextureImageFixtures.h"
#include "engine/Console.h"
#include "support/GLRecorder.h"

using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

fixtures::Picture Gradient(uint32_t width, uint32_t height, uint8_t shift) {
    fixtures::Picture picture(height, std::vector<fixtures::TRgba>(width));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture[y][x] = {uint8_t(x * 60 + shift), uint8_t(y * 50), uint8_t(200 - x * 20 - shift), 255};
    return picture;
}

struct TRequest {
    std::string File, Mask;
};

// What the effects ask for in one load: a masked picture, a plain one whose sides are not powers
// of two, a missing one, a mask of the wrong size, the first request again, a damaged picture and
// a damaged mask.
const TRequest kRequests[] = {{"plate.jpg", "plate_m.jpg"}, {"odd.jpg", ""},
                              {"missing.jpg", "plate_m.jpg"}, {"plate.jpg", "small_m.jpg"},
                              {"plate.jpg", "plate_m.jpg"},   {"garbage.jpg", ""},
                              {"plate.jpg", "cut_m.jpg"}};

class TextureBatchTest : public ::testing::Test {
protected:
    TextureBatchTest() {
        fs::create_directories(folder_);
        fixtures::WriteFile((folder_ / "plate.jpg").string(), fixtures::MakeJpeg(Gradient(8, 4, 0)));
        fixtures::WriteFile((folder_ / "plate_m.jpg").string(), fixtures::MakeJpeg(Gradient(8, 4, 90)));
        fixtures::WriteFile((folder_ / "small_m.jpg").string(), fixtures::MakeJpeg(Gradient(4, 4, 90)));
        fixtures::WriteFile((folder_ / "odd.jpg").string(), fixtures::MakeJpeg(Gradient(3, 2, 30)));
        fixtures::WriteFile((folder_ / "garbage.jpg").string(), std::vector<uint8_t>(300, 0x5a));
        std::vector<uint8_t> cut = fixtures::MakeJpeg(Gradient(8, 4, 90));
        cut.resize(cut.size() / 2);
        fixtures::WriteFile((folder_ / "cut_m.jpg").string(), cut);
    }
    ~TextureBatchTest() override {
        Loader.reset();
        fs::remove_all(folder_);
    }

    // The textures of kRequests, one by one (no count) or through a batch of workerCount workers
    // (none: decoded on this thread at the upload), with the console lines the load wrote; each
    // load has a loader of its own.
    std::vector<std::unique_ptr<TTextureImage>> Load(std::optional<unsigned> workerCount, std::vector<std::string>& lines) {
        Loader = std::make_unique<TLoader>(TAssetSource::Folder(folder_.string() + "/"));
        const size_t firstLine = Console().Count();
        std::vector<std::unique_ptr<TTextureImage>> images;
        if (!workerCount) {
            for (const TRequest& request : kRequests) images.push_back(MakeTexture(request.File, request.Mask));
        } else {
            TTextureBatch batch(*workerCount);
            TextureBatch = &batch;
            for (const TRequest& request : kRequests) {
                images.push_back(MakeTexture(request.File, request.Mask));
                EXPECT_NE(images.back()->TextureId, 0u) << "the name comes at once";
                batch.UploadFinished();
            }
            batch.Finish();
            TextureBatch = nullptr;
        }
        const auto all = Console().Lines();
        lines.assign(all.begin() + std::ptrdiff_t(firstLine), all.end());
        return images;
    }

    fs::path folder_ = fs::temp_directory_path() / ("tarvex-texture-batch-" + std::to_string(::getpid()));
};

TEST_F(TextureBatchTest, GivesThePicturesAndLinesOfALoadOneByOne) {
    TGLRecorder recorder;
    // A context that takes 64 pixels a side: the plates go up level by level, the odd one by GLU.
    GL.glGetIntegerv = [](GLenum, GLint* value) { *value = 64; };
    std::vector<std::string> expectedLines;
    const auto expected = Load(std::nullopt, expectedLines);
    const auto expectedUploads = recorder.CallsNamed("glTexImage2D");
    // A picture that is there but does not decode is unloaded as a missing one is, with the reason.
    const std::string prefix = "Unable to load " + folder_.string() + "/";
    EXPECT_THAT(expectedLines, ElementsAre(prefix + "missing.jpg", prefix + "garbage.jpg: Not a JPEG file: starts with 0x5a 0x5a",
                                           prefix + "cut_m.jpg: Premature end of JPEG file"));
    EXPECT_THAT(Loader->UnloadedAssets(), ElementsAre("missing.jpg", "garbage.jpg", "cut_m.jpg"));
    for (const unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(workers);
        recorder.Clear();
        std::vector<std::string> lines;
        const auto images = Load(workers, lines);
        EXPECT_EQ(lines, expectedLines);
        EXPECT_THAT(Loader->UnloadedAssets(), ElementsAre("missing.jpg", "garbage.jpg", "cut_m.jpg"));
        ASSERT_EQ(images.size(), expected.size());
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(kRequests[i].File + " " + kRequests[i].Mask);
            ASSERT_EQ(images[i]->Image != nullptr, expected[i]->Image != nullptr);
            if (!expected[i]->Image) continue;
            ASSERT_EQ(images[i]->Width, expected[i]->Width);
            ASSERT_EQ(images[i]->Height, expected[i]->Height);
            const size_t bytes = size_t(expected[i]->Width) * expected[i]->Height * 4;
            EXPECT_TRUE(std::equal(images[i]->Image, images[i]->Image + bytes, expected[i]->Image));
        }
        // The same uploads, in the order the textures were asked for.
        EXPECT_EQ(recorder.CallsNamed("glTexImage2D"), expectedUploads);
        std::vector<std::string> binds, names;
        for (const std::string& call : recorder.CallsNamed("glBindTexture")) binds.push_back(call);
        for (const auto& image : images)
            if (image->Image) names.push_back("glBindTexture(3553, " + std::to_string(image->TextureId) + ")");
        EXPECT_EQ(binds, names);
        EXPECT_EQ(recorder.CallsNamed("gluBuild2DMipmaps").size(), 1u) << "only the odd picture";
    }
    // The masked plate: 8 x 4 gives four levels below it; the plain odd picture none of ours; the plate
    // whose mask is damaged goes up without its alpha.
    EXPECT_EQ(expectedUploads.size(), 4u * 4u);
}

TEST_F(TextureBatchTest, OtherPicturesThanJpegAreMadeAtOnce) {
    TGLRecorder recorder;
    fixtures::WriteFile((folder_ / "plate.bmp").string(), fixtures::MakeBmp(Gradient(2, 2, 0)));
    TTextureBatch batch(1);
    TextureBatch = &batch;
    const auto image = MakeTexture((folder_ / "plate.bmp").string());
    TextureBatch = nullptr;
    ASSERT_NE(image->Image, nullptr);
    EXPECT_EQ(recorder.CallsNamed("gluBuild2DMipmaps").size(), 1u) << "uploaded before Finish";
}

}  // namespace
