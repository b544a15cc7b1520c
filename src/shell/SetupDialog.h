#pragma once
// The setup dialog, the program's main window: a picture, a "Settings" panel with the full-screen
// choice and the Go and Quit buttons, and the gauge that shows the load progress. Go hands control
// to the demo window for the whole run.
//
// Thread ownership: the dialog belongs to the GUI thread, except while the scene script loads:
// then the progress thread owns the dialog's GL context and draws the gauge itself, and the GUI
// thread touches neither the dialog nor the gauge until LoadingDone is set.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GLContext.h"
#include "platform/Window.h"
#include "shell/ProgressThread.h"

class TDemoWindow;
struct ImGuiContext;
struct ImFont;

// The gauge's full scale in load steps: two short of the load's total (LoadStepTotal), so the last
// steps all show 100. The built-in production's load makes 68, hence 66, which is also the scale
// before a load has said its total.
inline constexpr int kGaugeFullScaleSteps = 66;
int GaugeFullScaleSteps();
// The gauge's position for a step count: count / full scale x 100 rounded half to even, clamped to
// 0..100.
int GaugeProgressFor(int32_t loadCounter);

// The dialog's layout, in client pixels.
struct TControlRect {
    int Left, Top, Width, Height;
};
inline constexpr int kDialogClientWidth = 400;
inline constexpr int kDialogClientHeight = 318;
inline constexpr int kPictureWidth = 400;
inline constexpr int kPictureHeight = 320;
inline constexpr TControlRect kGauge1Rect{80, 152, 233, 33};
inline constexpr TControlRect kPanel1Rect{72, 120, 257, 97};
// Inside the panel:
inline constexpr TControlRect kLabel1Rect{16, 8, 0, 0};
inline constexpr TControlRect kBevel1Rect{16, 24, 233, 9};
inline constexpr TControlRect kFullscreenCheckRect{16, 32, 81, 17};
inline constexpr TControlRect kButton1Rect{176, 64, 75, 25};  // Go
inline constexpr TControlRect kButton2Rect{96, 64, 75, 25};   // Quit

struct TColor {
    uint8_t Red, Green, Blue;
};
inline constexpr TColor kPanelColor{55, 49, 46};
inline constexpr TColor kGaugeUnfilledColor{80, 80, 80};
inline constexpr TColor kGaugeFilledColor{55, 49, 46};
inline constexpr TColor kGaugeTextColor{240, 240, 240};
inline constexpr TColor kButtonColor{225, 225, 225};

// The dialog's 400 x 320 picture, drawn by the program itself: RGBA rows, top row first.
std::vector<uint8_t> GenerateDialogPicture();

class TSetupDialog : public platform::TWindow, private TProgressView {
public:
    TSetupDialog();
    // The demo window that Go hands control to; set once, right after both windows exist.
    void SetDemoWindow(TDemoWindow* demoWindow) { demoWindow_ = demoWindow; }
    ~TSetupDialog();

    // Go: the whole run, from hiding the dialog to closing it after the timeline.
    void Button1Click();
    // Quit: closes the dialog, which ends the program.
    void Button2Click();

    bool FullscreenChecked = true;
    bool PanelVisible = true;
    int GaugeProgress = 0;  // 0..100

    // Draws one frame of the dialog into its back buffer on the calling thread (the tests read it
    // back from there); Paint draws and presents.
    void Draw();
    void Paint();
    // The message loop's idle step: repaint and act on a pressed button.
    void Idle();

    // The exit status the program ends with: non-zero once an error has ended the run.
    int ExitStatus = 0;
    // Set by --no-dialog runs: a failure while loading ends the program instead of leaving the
    // dialog up for somebody to close.
    bool EndOnLoadingFailure = false;

    // Which control has the keyboard focus, in the keyboard order.
    enum class TFocus { Fullscreen, Go, Quit };
    TFocus FocusedControl() const { return focus_; }

private:
    // The progress thread's drawing, on that thread: it owns the dialog's context meanwhile.
    void BeginProgressDrawing() override;
    void DrawProgress(int32_t counter) override;
    void EndProgressDrawing() override;

    void RunGo();
    void HandleKey(const SDL_Event& event);
    void BuildFrame();
    void DrawGauge();
    void DrawPanel();

    TDemoWindow* demoWindow_ = nullptr;
    platform::TGLContext context_;
    ImGuiContext* gui_ = nullptr;
    ImFont* font_ = nullptr;
    ImFont* titleFont_ = nullptr;
    unsigned pictureTexture_ = 0;
    bool goPressed_ = false;
    bool quitPressed_ = false;
    bool goStarted_ = false;
    TFocus focus_ = TFocus::Fullscreen;
    std::unique_ptr<TProgressThread> loaderThread_;
};
