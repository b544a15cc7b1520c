// The setup dialog drawn offscreen and read back: the controls sit where the layout puts them.
#include "shell/SetupDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/GLBinding.h"
#include "platform/GLContext.h"

namespace {

struct TRgb {
    int Red, Green, Blue;
};

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindingsStartup();
        application_ = std::make_unique<platform::TApplication>();
        form_ = std::make_unique<TSetupDialog>();
        form_->Show();
    }
    void TearDown() override {
        form_.reset();
        application_.reset();
        BindingsShutdown();
    }

    // The colour at (x, y) of the dialog's client area, y counted from the top. Read with the
    // context's own entry point: under the ES renderer the dialog's context is not the one the GL
    // tables serve.
    TRgb PixelAt(int x, int y) {
        uint8_t pixel[4] = {};
        auto readPixels = reinterpret_cast<decltype(&::glReadPixels)>(platform::GLProcAddress("glReadPixels"));
        readPixels(x, kDialogClientHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2]};
    }

    static bool Near(TRgb actual, TColor expected, int tolerance = 2) {
        return std::abs(actual.Red - expected.Red) <= tolerance && std::abs(actual.Green - expected.Green) <= tolerance &&
               std::abs(actual.Blue - expected.Blue) <= tolerance;
    }

    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TSetupDialog> form_;
};

std::string Describe(TRgb c) {
    return "(" + std::to_string(c.Red) + ", " + std::to_string(c.Green) + ", " + std::to_string(c.Blue) + ")";
}

}  // namespace

TEST_F(SetupDialogTest, PanelAndButtonsSitWhereTheLayoutPutsThem) {
    form_->Draw();
    const TControlRect panel = kPanel1Rect;
    // Inside the panel, clear of its controls, and just outside its edges.
    EXPECT_TRUE(Near(PixelAt(panel.Left + 2, panel.Top + 2), kPanelColor)) << Describe(PixelAt(panel.Left + 2, panel.Top + 2));
    EXPECT_TRUE(Near(PixelAt(panel.Left + panel.Width - 2, panel.Top + panel.Height - 2), kPanelColor));
    EXPECT_FALSE(Near(PixelAt(panel.Left - 2, panel.Top + 40), kPanelColor, 6));
    EXPECT_FALSE(Near(PixelAt(panel.Left + 40, panel.Top + panel.Height + 2), kPanelColor, 6));
    // The buttons' faces, near their left edges (clear of caption and focus marks).
    for (const TControlRect button : {kButton1Rect, kButton2Rect}) {
        const TRgb face = PixelAt(panel.Left + button.Left + 5, panel.Top + button.Top + button.Height / 2);
        EXPECT_TRUE(Near(face, kButtonColor)) << Describe(face);
        // Just left of the button is panel again.
        EXPECT_TRUE(Near(PixelAt(panel.Left + button.Left - 2, panel.Top + button.Top + 12), kPanelColor));
    }
    // The check box's white square at the start of its area.
    const TRgb box = PixelAt(panel.Left + kFullscreenCheckRect.Left + 2, panel.Top + kFullscreenCheckRect.Top + 4);
    EXPECT_TRUE(Near(box, TColor{255, 255, 255})) << Describe(box);
}

TEST_F(SetupDialogTest, AfterGoTheGaugeShowsItsProgressWhereThePanelWas) {
    form_->PanelVisible = false;
    form_->GaugeProgress = GaugeProgressFor(33);  // 50 %
    form_->Draw();
    const TControlRect gauge = kGauge1Rect;
    const int middle = gauge.Top + 3;  // above the percentage text
    EXPECT_TRUE(Near(PixelAt(gauge.Left + 2, middle), kGaugeFilledColor)) << Describe(PixelAt(gauge.Left + 2, middle));
    EXPECT_TRUE(Near(PixelAt(gauge.Left + gauge.Width / 2 - 3, middle), kGaugeFilledColor));
    EXPECT_TRUE(Near(PixelAt(gauge.Left + gauge.Width / 2 + 3, middle), kGaugeUnfilledColor));
    EXPECT_TRUE(Near(PixelAt(gauge.Left + gauge.Width - 2, gauge.Top + gauge.Height - 2), kGaugeUnfilledColor));
    // Outside the gauge the picture shows, not the gauge's grey.
    EXPECT_FALSE(Near(PixelAt(gauge.Left + gauge.Width + 3, middle), kGaugeUnfilledColor, 6));
}

TEST(Gauge, ProgressIsStepsOver66RoundedAndClamped) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {33, 50}, {65, 98}, {66, 100}, {67, 100}, {68, 100}, {-1, 0}};
    for (const int total : {0, 68}) {
        LoadStepTotal = total;  // before a load, and the built-in production's load
        for (const auto& [steps, percent] : cases) EXPECT_EQ(GaugeProgressFor(steps), percent) << steps;
    }
    LoadStepTotal = 0;
}

TEST(Gauge, TheFullScaleFollowsTheLoadsStepTotal) {
    LoadStepTotal = 7;  // a production of four effects
    EXPECT_EQ(GaugeFullScaleSteps(), 5);
    EXPECT_EQ(GaugeProgressFor(2), 40);
    EXPECT_EQ(GaugeProgressFor(5), 100);
    EXPECT_EQ(GaugeProgressFor(7), 100);
    LoadStepTotal = 0;
}
