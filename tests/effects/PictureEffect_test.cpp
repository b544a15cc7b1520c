// The bitmap overlay and the flip-book against the GL call recorder.
#include "effects/PictureEffect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/TextureImage.h"
#include "assets/TextureImageFixtures.h"
#include "effects/FlipBookEffect.h"
#include "engine/Console.h"
#include "effects/CharacterFireFixtures.h"
#include "support/GLRecorder.h"

using md3fixtures::Arguments;
using ::testing::ElementsAre;

namespace {

// The alpha is 255 in every pixel, so any other alpha in a loaded picture can only have come from
// its mask.
fixtures::Picture Solid(uint8_t r, uint8_t g, uint8_t b, uint32_t size = 8) {
    return fixtures::Picture(size, std::vector<fixtures::TRgba>(size, {r, g, b, 255}));
}

// The flat quad every overlay draws: four corners at (+-x, +-y, 0) with texture (0,0), (1,0), (1,1), (0,1).
void ExpectQuad(const TGLRecorder& recorder, double x, double y) {
    const auto vertices = recorder.CallsNamed("glVertex3f");
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(Arguments(vertices[0]), (std::vector<double>{-x, -y, 0}));
    EXPECT_EQ(Arguments(vertices[1]), (std::vector<double>{x, -y, 0}));
    EXPECT_EQ(Arguments(vertices[2]), (std::vector<double>{x, y, 0}));
    EXPECT_EQ(Arguments(vertices[3]), (std::vector<double>{-x, y, 0}));
    EXPECT_THAT(recorder.CallsNamed("glTexCoord2f"), ElementsAre("glTexCoord2f(0, 0)", "glTexCoord2f(1, 0)",
                                                                 "glTexCoord2f(1, 1)", "glTexCoord2f(0, 1)"));
    EXPECT_THAT(recorder.CallsNamed("glNormal3f"), ElementsAre("glNormal3f(0, 0, 1)"));
}

class PictureEffectTest : public ::testing::Test {
protected:
    TGLRecorder recorder_;
    md3fixtures::TAssetFolder folder_;
};

}  // namespace

TEST_F(PictureEffectTest, OverlayMaskGivesAlphaOnlyWhenNamed) {
    folder_.Write("plate.bmp", fixtures::MakeBmp(Solid(200, 100, 50)));
    folder_.Write("plate_m.bmp", fixtures::MakeBmp(Solid(30, 30, 30)));
    struct TCase {
        const char* mask;
        uint8_t alpha;
    };
    // The first case names a mask that was written, the last one that never was: a missing mask
    // file leaves the picture opaque instead of failing.
    for (const TCase& c : {TCase{"plate_m.bmp", 30}, TCase{"", 255}, TCase{"absent.bmp", 255}}) {
        TPictureEffect effect(folder_.Path("plate.bmp"), *c.mask ? folder_.Path(c.mask) : "");
        ASSERT_NE(effect.Bitmap->Image, nullptr);
        // Pixels are four bytes with alpha last, so index 3 is the alpha of the first pixel. The
        // grey mask of 30 turns into alpha 30.
        EXPECT_EQ(effect.Bitmap->Image[3], c.alpha) << c.mask;
        EXPECT_NE(effect.Bitmap->TextureId, 0u);
    }
}

TEST_F(PictureEffectTest, OverlayDrawsAnEyeSpaceQuadAndLeavesTheStateItPromises) {
    folder_.Write("plate.bmp", fixtures::MakeBmp(Solid(255, 255, 255)));
    TPictureEffect effect(folder_.Path("plate.bmp"), "");
    const char* names[] = {"X-Position", "Y-Position", "Z-Position", "X-Scale", "Y-Scale",
                           "X-Rotation", "Y-Rotation", "Z-Rotation", "Flash",   "Light"};
    ASSERT_EQ(effect.Parameters.Count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(effect.Parameters.Items(i).Name, names[i]);
    // The console is shared and may already hold lines from earlier tests, so the line Start adds
    // is found by the count taken before it.
    const size_t first = Console().Count();
    effect.Start(0);
    EXPECT_EQ(Console().Lines()[first], "BitmapEffect.start");

    struct TCase {
        float xScale, yScale, light;
        double halfX, halfY;  // corner coordinates before the 1/10000 scale
    };
    // Scale 1 gives 200 x 200 quad units, 0.02 x 0.02 after the scale; scale 0 collapses a side.
    for (const TCase& c : {TCase{1, 1, 1, 100, 100}, TCase{0, 2, 0, 0, 200}, TCase{20, 0.5f, 0.5f, 2000, 50}}) {
        // All tracks go to zero first and the four named ones are set afterwards; the other way
        // round this call would wipe them.
        md3fixtures::SetEveryTrack(effect, 0);
        md3fixtures::SetTrack(effect, "X-Scale", c.xScale);
        md3fixtures::SetTrack(effect, "Y-Scale", c.yScale);
        md3fixtures::SetTrack(effect, "Light", c.light);
        md3fixtures::SetTrack(effect, "Z-Position", -0.5f);
        effect.Active = true;
        // Clearing right before Render drops the calls of the constructor and of earlier cases, so
        // the exact lists below hold one frame only.
        recorder_.Clear();
        effect.Render(2.0f);
        const auto& calls = recorder_.Calls();
        ASSERT_GE(calls.size(), 5u);
        // Identity, then push: the quad ignores the camera and the matrix stays at the identity.
        EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 3),
                    ElementsAre("glMatrixMode(5888)", "glLoadIdentity()", "glPushMatrix()"));
        EXPECT_THAT(recorder_.CallsNamed("glBlendFunc"), ElementsAre("glBlendFunc(770, 771)"));
        EXPECT_THAT(recorder_.CallsNamed("glTranslatef"), ElementsAre("glTranslatef(0, 0, -0.5)"));
        // The expected alpha text covers just the light values in the table: 0.5 gives "0.5", any
        // other nonzero value "1", zero "0". A case with another light needs its own text here.
        EXPECT_THAT(recorder_.CallsNamed("glColor4f"),
                    ElementsAre("glColor4f(1, 1, 1, " + std::string(c.light == 0.5f ? "0.5" : c.light ? "1" : "0") + ")"));
        EXPECT_THAT(recorder_.CallsNamed("glScalef"), ElementsAre("glScalef(0.0001, 0.0001, 0.0001)"));
        EXPECT_THAT(recorder_.CallsNamed("glBindTexture"),
                    ElementsAre("glBindTexture(3553, " + std::to_string(effect.Bitmap->TextureId) + ")"));
        // Without light the quad would leave every pixel as it was, and is not sent.
        if (c.light > 0)
            ExpectQuad(recorder_, c.halfX, c.halfY);
        else
            EXPECT_TRUE(recorder_.CallsNamed("glBegin").empty());
        // What it leaves behind: depth test and lighting on, blending never switched off.
        EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()),
                    ElementsAre("glEnable(2929)", "glEnable(2896)", "glPopMatrix()"));
        // 3042 is blending, 2929 the depth test and 2896 lighting. ElementsAre matches the whole
        // list in order, so one extra switch anywhere in the frame fails the test.
        EXPECT_THAT(recorder_.CallsNamed("glDisable"), ElementsAre("glDisable(2929)", "glDisable(2896)"));
        EXPECT_THAT(recorder_.CallsNamed("glEnable"), ElementsAre("glEnable(3042)", "glEnable(2929)", "glEnable(2896)"));
    }
    effect.Active = false;
    recorder_.Clear();
    effect.Render(2.0f);
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST(FlipBookNumberText, HasAtLeastTwoDigits) {
    // The width is a minimum: 9 is padded to 09, while 100 and 1234 keep all their digits.
    const std::pair<int, const char*> cases[] = {{0, "00"},  {1, "01"},   {9, "09"},    {10, "10"},
                                                 {45, "45"}, {99, "99"},  {100, "100"}, {1234, "1234"}};
    for (const auto& [number, text] : cases) EXPECT_EQ(FlipBookNumberText(number), text);
}

TEST_F(PictureEffectTest, FlipBookLoadsNumberedPicturesWithMasksAndShowsTheRoundedFrame) {
    // Numbers 8 to 12 cross from the padded to the plain form: kaputt0008 .. kaputt0012.
    for (int n = 8; n <= 12; ++n) {
        // For n = 8 the files are kaputt0008.jpg and its mask kaputt0008.jpga. Red n * 20 reaches
        // 240 at n = 12; a 13th picture would need 260 and wrap in the uint8_t.
        const std::string number = FlipBookNumberText(n);
        folder_.Write("kaputt00" + number + ".jpg", fixtures::MakeJpeg(Solid(uint8_t(n * 20), 0, 0)));
        folder_.Write("kaputt00" + number + ".jpga", fixtures::MakeJpeg(Solid(uint8_t(n * 10), uint8_t(n * 10), uint8_t(n * 10))));
    }
    TFlipBookEffect effect("kaputt00", "kaputt00", 8, 12);
    // Both ends of the range count: 12 - 8 + 1 = 5 frames, so the Frame track runs up to slot 4.
    ASSERT_EQ(effect.FrameTotal, 5);
    ASSERT_EQ(effect.Parameters.Count(), 9);
    EXPECT_EQ(effect.Parameters.Items(6).Name, "X-Scale");
    EXPECT_EQ(effect.Parameters.Items(8).Name, "Frame");
    EXPECT_EQ(effect.Parameters.Items(8).MaxValue, 4);
    for (int slot = 0; slot < 5; ++slot) {
        ASSERT_NE(effect.Frames[size_t(slot)]->Image, nullptr);
        // JPEG is lossy, hence the tolerance of 2. Slot 0 holds number 8, so red 160 and alpha 80;
        // neighbouring slots differ by 20 and 10, so a picture in the wrong slot still fails.
        EXPECT_NEAR(effect.Frames[size_t(slot)]->Image[0], (slot + 8) * 20, 2) << slot;
        EXPECT_NEAR(effect.Frames[size_t(slot)]->Image[3], (slot + 8) * 10, 2) << slot;
    }
    // Halves round to the even slot: 2.5 gives 2 but 3.5 gives 4. Values outside the range are
    // clamped, -1 to slot 0 and 9 to slot 4.
    const std::pair<float, int> slots[] = {{2.5f, 2}, {3.5f, 4}, {0.5f, 0}, {1.5f, 2}, {4, 4}, {-1, 0}, {9, 4}};
    for (const auto& [value, slot] : slots) EXPECT_EQ(effect.FrameSlot(value), slot) << value;

    md3fixtures::SetEveryTrack(effect, 0);
    md3fixtures::SetTrack(effect, "X-Scale", 1);
    md3fixtures::SetTrack(effect, "Y-Scale", 2);
    md3fixtures::SetTrack(effect, "Frame", 3.5f);
    effect.Active = true;
    recorder_.Clear();
    effect.Render(1.0f);
    EXPECT_THAT(recorder_.CallsNamed("glBindTexture"),
                ElementsAre("glBindTexture(3553, " + std::to_string(effect.Frames[4]->TextureId) + ")"));
    ExpectQuad(recorder_, 100, 200);
    EXPECT_THAT(recorder_.CallsNamed("glTranslatef"),
                ElementsAre("glTranslatef(1.8293, -0.0653, -2.3169)", "glTranslatef(0, 0, 0)"));
    // Ten times the overlay's factor: a half width of 100 becomes 0.1 here and 0.01 there.
    EXPECT_THAT(recorder_.CallsNamed("glScalef"), ElementsAre("glScalef(0.001, 0.001, 0.001)"));
    const auto& calls = recorder_.Calls();
    EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()), ElementsAre("glPopMatrix()", "glEnable(2896)"));
    EXPECT_TRUE(recorder_.CallsNamed("glDisable(3042").empty());
}

TEST_F(PictureEffectTest, FlipBookWithoutPicturesDrawsNothing) {
    // A last number below the first gives 4 - 5 + 1 = 0 frames, and the upper end of the Frame
    // track becomes -1.
    TFlipBookEffect effect("kaputt00", "kaputt00", 5, 4);
    EXPECT_EQ(effect.FrameTotal, 0);
    EXPECT_EQ(effect.Parameters.Find("Frame")->MaxValue, -1);
    // This sets Frame to 0, but without pictures there is no slot 0 to bind, so Render has to stop
    // before its first GL call.
    md3fixtures::SetEveryTrack(effect, 0);
    effect.Active = true;
    recorder_.Clear();
    effect.Render(1.0f);
    EXPECT_TRUE(recorder_.Calls().empty());
    const size_t first = Console().Count();
    effect.Start(0);
    EXPECT_EQ(Console().Lines()[first], "BitmapAnimation.start");
}
