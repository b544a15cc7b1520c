// The OpenGL display window on SDL's offscreen driver: a real context with no display.
#include "engine/DisplayWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "common/Exceptions.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "engine/Renderer.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Matcher;
using ::testing::StartsWith;

namespace {

// Runs the display window against two replaceable sources: a callback that supplies the desktop's
// settings as text, and a list of display modes that accepts or refuses changes as scripted. The
// first tests call InitDisplay and look at the context, the ActiveDisplay and CurrentMode globals
// and the console; the last two call RestoreDisplay and SetDisplayMode with a scripted source and
// need no context. Console output accumulates, so a test notes the line count before acting and
// compares only what was added after it.
class DisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindingsStartup();
        application_ = std::make_unique<platform::TApplication>();
        platform::TWindowOptions options;
        options.Name = "TestForm";
        options.ClientWidth = 64;
        options.ClientHeight = 32;
        form_ = std::make_unique<TDisplayWindow>(options);
        // Both globals outlive a test, so they are cleared here; otherwise a pointer or mode left
        // by an earlier test could decide a check.
        ActiveDisplay = nullptr;
        CurrentMode = {};
    }
    void TearDown() override {
        // The callback may refer to a test's locals, so it is dropped first, before any later step
        // or test could call it.
        platform::SetDisplaySettingsSource(nullptr);
        // Teardown reverses SetUp: the window goes before the application it was made under, and
        // the bindings go last.
        form_.reset();
        application_.reset();
        BindingsShutdown();
    }
    std::vector<std::string> LinesSince(size_t first) {
        const auto lines = Console().Lines();
        return std::vector<std::string>(lines.begin() + long(first), lines.end());
    }

    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TDisplayWindow> form_;
};

// A display-mode source that answers as a test says.
class TFakeModes : public platform::TDisplayModes {
public:
    std::vector<platform::TDisplayModeRecord> Modes;
    std::vector<bool> ChangeAnswers;  // consumed in order; false once used up
    // One entry per Change call, refused ones included, so its size is also the number of
    // attempts.
    std::vector<unsigned> ChangeFields;
    int Returns = 0;

    // Returning false past the last mode is what ends a caller's walk; `mode` is then left
    // untouched. With two modes, indexes 0 and 1 succeed and 2 fails.
    bool Enumerate(int index, platform::TDisplayModeRecord& mode) override {
        if (index < 0 || index >= int(Modes.size())) return false;
        mode = Modes[size_t(index)];
        return true;
    }
    // The fields are recorded before the answer is chosen, so a refused attempt still shows.
    // Answers {false, true} refuse the first call, accept the second and refuse all later ones.
    bool Change(const platform::TDisplayModeRecord&, unsigned fields) override {
        ChangeFields.push_back(fields);
        if (ChangeAnswers.empty()) return false;
        const bool answer = ChangeAnswers.front();
        ChangeAnswers.erase(ChangeAnswers.begin());
        return answer;
    }
    void ReturnToDesktopMode() override { ++Returns; }
};

}  // namespace

TEST_F(DisplayWindowTest, ReadsTheDesktopValuesAndReportsThem) {
    struct TCase {
        platform::TDisplaySettingsText Settings;
        TDisplayMode Expected;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {{"1024,768", "32", "60"}, {1024, 768, 32, 60},
         {"Display set to 1024x768 resolution.", "  Bit depth is 32 bits per pixel.", "  Refresh rate is 60 Hz."}},
        // No key at all: every text is empty and every number 0.
        {{"", "", ""}, {0, 0, 0, 0},
         {"Display set to x resolution.", "  Bit depth is  bits per pixel.", "  Refresh rate is unknown."}},
        // Without a comma the whole value is the height.
        {{"768", "16", ""}, {0, 768, 16, 0},
         {"Display set to x768 resolution.", "  Bit depth is 16 bits per pixel.", "  Refresh rate is unknown."}},
    };
    for (const TCase& c : cases) {
        platform::SetDisplaySettingsSource([&] { return c.Settings; });
        // Taken anew for each case, because the same console keeps the lines of the cases before
        // it.
        const size_t first = Console().Count();
        form_->InitDisplay();
        EXPECT_EQ(CurrentMode.Width, c.Expected.Width);
        EXPECT_EQ(CurrentMode.Height, c.Expected.Height);
        EXPECT_EQ(CurrentMode.BitsPerPixel, c.Expected.BitsPerPixel);
        EXPECT_EQ(CurrentMode.RefreshRate, c.Expected.RefreshRate);
        EXPECT_EQ(ActiveDisplay, form_.get());
        // The renderer in use and what GL says of itself (vendor, renderer, version) follow the context.
        std::vector<Matcher<std::string>> expected = {
            "Initializing OpenGL for TestForm...",
            StartsWith(std::string("Renderer ") + RendererName(SelectedRenderer()) + ": vendor ")};
        // The two context lines come first, then the three that depend on the case's settings.
        expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
        EXPECT_THAT(LinesSince(first), ElementsAreArray(expected));
        // One window serves all cases, so its context is released before the next InitDisplay.
        form_->ReleaseOpenGL();
    }
}

TEST_F(DisplayWindowTest, AWindowReportsTheDesktopThenItsOwnSize) {
    platform::SetDisplaySettingsSource([] { return platform::TDisplaySettingsText{"1920,1080", "24", "75"}; });
    const size_t first = Console().Count();
    form_->InitDisplay(false);
    // The size is read back from the window rather than taken as the 64x32 asked for, so the
    // expected line holds whatever size was granted.
    int width = 0, height = 0;
    form_->ClientSize(width, height);
    EXPECT_THAT(LinesSince(first),
                ElementsAre("Initializing OpenGL for TestForm...", StartsWith("Renderer "),
                            "Display set to 1920x1080 resolution.",
                            "  Bit depth is 24 bits per pixel.", "  Refresh rate is 75 Hz.",
                            "Window " + std::to_string(width) + "x" + std::to_string(height)));
    form_->ReleaseOpenGL();
}

// The width "wide" cannot be converted, and the exception must leave no trace: no active display,
// no context, no console line.
TEST_F(DisplayWindowTest, TextThatIsNotANumberFailsBeforeAnythingIsSetUp) {
    platform::SetDisplaySettingsSource([] { return platform::TDisplaySettingsText{"wide,768", "32", "60"}; });
    const size_t first = Console().Count();
    EXPECT_THROW(form_->InitDisplay(), TConvertError);
    EXPECT_EQ(ActiveDisplay, nullptr);
    EXPECT_FALSE(form_->RenderContext().Created());
    // Not even the "Initializing OpenGL" line may appear, so the conversion has to come before it.
    EXPECT_TRUE(LinesSince(first).empty());
}

TEST_F(DisplayWindowTest, TheContextOffersTheRequestedFramebufferAndPresents) {
    platform::SetDisplaySettingsSource([] { return platform::TDisplaySettingsText{"1024,768", "32", "60"}; });
    form_->InitDisplay();
    ASSERT_TRUE(form_->RenderContext().Created());
    // Depth is a lower bound, since a driver may grant more than was asked for; stencil and colour
    // must match exactly.
    EXPECT_GE(form_->PixelFormat().DepthBits, 24);
    EXPECT_EQ(form_->PixelFormat().StencilBits, 8);
    EXPECT_EQ(form_->PixelFormat().ColorBits, 24);
    GL.glClearColor(0, 1, 0, 1);
    GL.glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    // Read before PresentDisplay, because a swap may leave the back buffer undefined. Clearing to
    // (0, 1, 0) must give the bytes 0, 255, 0.
    GL.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    PresentDisplay();
    // Counted after the set-up lines, so that only the release message is compared.
    const size_t first = Console().Count();
    form_->ReleaseOpenGL();
    EXPECT_THAT(LinesSince(first), ElementsAre("Releasing OpenGL resources for TestForm..."));
    EXPECT_FALSE(form_->RenderContext().Created());
}

TEST_F(DisplayWindowTest, RestoreDisplayWalksTheWholeFallbackChain) {
    TFakeModes modes;
    modes.Modes = {{640, 480, 32, 60}, {1024, 768, 32, 75}};
    // A mode unlike the one restored, so the zeros checked below must have been written by
    // RestoreDisplay.
    CurrentMode = {1024, 768, 32, 60};
    const size_t first = Console().Count();
    // ChangeAnswers is empty, so every attempt is refused and the chain runs to its last message.
    RestoreDisplay(modes);
    EXPECT_THAT(LinesSince(first),
                ElementsAre("Setting display to 0x0x0...", "  Mode not supported? Trying anyway...",
                            "  Ignoring refresh didn't work either.", "  Please set your display to 0x0x0 manually.",
                            "Display has been restored."));
    EXPECT_EQ(CurrentMode.Width, 0);
    EXPECT_EQ(CurrentMode.RefreshRate, 0);
    using namespace platform;
    // No listed mode is 0x0x0, so the first attempt is already the request without a refresh rate.
    // The second sets the bit depth alone; once that is refused, the size alone is not tried.
    EXPECT_THAT(modes.ChangeFields, ElementsAre(kModeWidth | kModeHeight | kModeBitsPerPixel, kModeBitsPerPixel));
}

TEST_F(DisplayWindowTest, SetDisplayModeTakesAnEnumeratedModeOrFallsBack) {
    using namespace platform;
    {
        // The second mode matches and the change works: its refresh rate is kept.
        TFakeModes modes;
        modes.Modes = {{640, 480, 32, 60}, {1024, 768, 32, 75}};
        modes.ChangeAnswers = {true};
        const size_t first = Console().Count();
        SetDisplayMode(1024, 768, 32, modes);
        EXPECT_THAT(LinesSince(first), ElementsAre("Setting display to 1024x768x32...", "  Successfully changed mode."));
        // The request names no refresh rate; 75 can only come from the enumerated record.
        EXPECT_EQ(CurrentMode.RefreshRate, 75);
    }
    {
        // The match is refused; the request without refresh works.
        TFakeModes modes;
        modes.Modes = {{1024, 768, 32, 75}};
        // The acceptance is the third answer, so two attempts are refused before the success
        // message.
        modes.ChangeAnswers = {false, false, true};
        const size_t first = Console().Count();
        SetDisplayMode(1024, 768, 32, modes);
        EXPECT_THAT(LinesSince(first),
                    ElementsAre("Setting display to 1024x768x32...", "  Couldn't set mode.",
                                "  Mode not supported? Trying anyway...", "  Couldn't set mode.",
                                "  Successfully changed mode."));
        // CurrentMode still held 75 from the block above, so 0 shows that this call replaced it
        // with the request's lack of a refresh rate.
        EXPECT_EQ(CurrentMode.RefreshRate, 0);
    }
    {
        // Bits alone and then the size alone work: back to the desktop's mode, with no message.
        TFakeModes modes;
        // With no modes listed nothing can match, so the first answer goes to the request without
        // refresh, the second to the bits alone and the third to the size alone.
        modes.ChangeAnswers = {false, true, true};
        const size_t first = Console().Count();
        SetDisplayMode(800, 600, 16, modes);
        EXPECT_THAT(LinesSince(first), ElementsAre("Setting display to 800x600x16...",
                                                   "  Mode not supported? Trying anyway...",
                                                   "  Ignoring refresh didn't work either."));
        EXPECT_EQ(modes.Returns, 1);
    }
}
