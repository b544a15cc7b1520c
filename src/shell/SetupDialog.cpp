/*
 * Shows the start-up dialog with its check box and two buttons, then the load gauge in the same
 * window. Keys and clicks on the buttons raise request flags; Idle paints a frame and then acts on
 * them, so Go runs outside event handling and frame building. Go lends the dialog's drawing
 * context to the progress thread while the GUI thread loads in the demo window's context, then
 * joins that thread, hides the dialog and runs the demo. Whoever holds the dialog's context must
 * release it before the other thread takes it.
 */
#include "shell/SetupDialog.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/GLBinding.h"
#include "music/ModulePlayer.h"
#include "shell/DemoWindow.h"
#include "shell/GuiDrawing.h"

namespace {

constexpr const char* kDialogFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kTitleFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kDialogFontPixels = 13.0f;
constexpr float kTitleFontPixels = 44.0f;

ImU32 ToImColor(TColor color, uint8_t alpha = 255) {
    return IM_COL32(color.Red, color.Green, color.Blue, alpha);
}

ImVec2 At(float x, float y) { return ImVec2(x, y); }

// Underlines the accelerator letter, the first one of the caption, as the dialog's captions mark
// it with "&".
void UnderlineFirstLetter(ImDrawList* drawList, ImVec2 textPosition, const char* caption, ImU32 color) {
    // CalcTextSize takes a terminated string, hence the one-letter copy. It holds a single byte,
    // so a caption has to begin with a plain ASCII letter.
    const char first[2] = {caption[0], '\0'};
    const ImVec2 size = ImGui::CalcTextSize(first);
    const float y = textPosition.y + size.y - 1.0f;
    drawList->AddLine(At(textPosition.x, y), At(textPosition.x + size.x, y), color, 1.0f);
}

}  // namespace

// The count at which the gauge reads 100, two steps before the load's real end: with 52 steps it
// is full at 50. Before a load has set its total, or with a total of 2 or less, the constant
// stands in, which also keeps the divisor from reaching zero.
int GaugeFullScaleSteps() {
    const int32_t total = LoadStepTotal.load(std::memory_order_relaxed);
    return total > 2 ? total - 2 : kGaugeFullScaleSteps;
}

// With a full scale of 50, counter 20 gives 40 percent; counters 51 and 52 would give 102 and 104
// and are held to 100.
int GaugeProgressFor(int32_t loadCounter) {
    const double percent = std::nearbyint(double(loadCounter) / GaugeFullScaleSteps() * 100.0);
    return int(std::clamp(percent, 0.0, 100.0));
}

TSetupDialog::TSetupDialog()
    : platform::TWindow([] {
          // The base class is constructed before this class's members, so the options are built in
          // a lambda that uses none of them.
          platform::TWindowOptions options;
          options.Caption = "Quendrix - Setup";
          options.Name = "StartupForm";
          options.ClientWidth = kDialogClientWidth;
          options.ClientHeight = kDialogClientHeight;
          options.Sizeable = false;
          options.ToolWindow = true;
          options.AlwaysOnTop = true;
          return WithRendererContext(options);
      }()) {
    CreateRendererContext(context_, Handle());
    IMGUI_CHECKVERSION();
    gui_ = ImGui::CreateContext();
    // CreateContext leaves an already current ImGui context in place, so the new one is selected
    // explicitly.
    ImGui::SetCurrentContext(gui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // ImGui draws with the first font added unless another is pushed, so the dialog font has to
    // come before the title font. The files are looked for first because ImGui asserts on a font
    // file it cannot open.
    if (std::filesystem::exists(kDialogFontFile))
        font_ = io.Fonts->AddFontFromFileTTF(kDialogFontFile, kDialogFontPixels);
    if (!font_) font_ = io.Fonts->AddFontDefault();
    if (std::filesystem::exists(kTitleFontFile))
        titleFont_ = io.Fonts->AddFontFromFileTTF(kTitleFontFile, kTitleFontPixels);
    ImGui::StyleColorsClassic();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.FrameRounding = 0;
    style.FrameBorderSize = 1;
    ImGui_ImplSDL2_InitForOpenGL(Handle(), nullptr);
    GuiDrawingInit();

    const std::vector<uint8_t> picture = GenerateDialogPicture();
    pictureTexture_ = GuiCreateTexture(picture.data(), kPictureWidth, kPictureHeight);

    auto& handlers = Handlers();
    handlers.RawEvent = [this](const SDL_Event& event) {
        ImGui::SetCurrentContext(gui_);
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_KEYDOWN) HandleKey(event);
    };
    if (platform::TApplication* application = platform::TApplication::Instance())
        application->OnIdle = [this] { Idle(); };
    Center();
}

// The order matters: the progress thread is joined first, which makes it let go of the drawing
// context; the idle handler, which captures this, is removed; then the context is made current,
// because the texture and the GUI renderer are deleted in it. The demo window's context is current
// again at the end.
TSetupDialog::~TSetupDialog() {
    loaderThread_.reset();
    if (platform::TApplication* application = platform::TApplication::Instance()) application->OnIdle = nullptr;
    context_.MakeCurrent();
    ImGui::SetCurrentContext(gui_);
    if (pictureTexture_) GuiDeleteTexture(pictureTexture_);
    GuiDrawingShutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(gui_);
    context_.Release();
    if (ActiveDisplay) ActiveDisplay->MakeCurrent();
}

// Raises flags for Idle instead of calling the button handlers. Keys are ignored once the panel is
// hidden, so nothing can be pressed behind the gauge.
void TSetupDialog::HandleKey(const SDL_Event& event) {
    if (!PanelVisible) return;
    const SDL_Keycode key = event.key.keysym.sym;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    // With Alt held only the underlined letters count; the return keeps Alt+Tab from moving the
    // focus and Alt+Enter from pressing Go.
    if (alt) {
        if (key == SDLK_f) {
            FullscreenChecked = !FullscreenChecked;
            focus_ = TFocus::Fullscreen;
        } else if (key == SDLK_g) {
            goPressed_ = true;
        } else if (key == SDLK_q) {
            quitPressed_ = true;
        }
        return;
    }
    switch (key) {
        case SDLK_TAB: {
            // The keyboard order: the check box, Go, Quit.
            const int step = shift ? 2 : 1;
            // Two steps forward among three controls are one step back, without a negative
            // remainder: from 0 to 2, from 2 to 1.
            focus_ = TFocus((int(focus_) + step) % 3);
            break;
        }
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Go is the default button; a focused Quit takes Enter itself.
            if (focus_ == TFocus::Quit) quitPressed_ = true;
            else goPressed_ = true;
            break;
        // Space acts on the focused control, whereas Enter presses Go even from the check box.
        case SDLK_SPACE:
            if (focus_ == TFocus::Fullscreen) FullscreenChecked = !FullscreenChecked;
            else if (focus_ == TFocus::Go) goPressed_ = true;
            else quitPressed_ = true;
            break;
        default:
            break;
    }
}

// Draws the controls by hand at fixed places relative to the panel and takes the mouse through
// invisible ImGui buttons laid over them, so drawing a frame is also what notices a click.
void TSetupDialog::DrawPanel() {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 origin = At(float(kPanel1Rect.Left), float(kPanel1Rect.Top));
    drawList->AddRectFilled(origin, At(origin.x + kPanel1Rect.Width, origin.y + kPanel1Rect.Height),
                            ToImColor(kPanelColor));
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    drawList->AddText(At(origin.x + kLabel1Rect.Left, origin.y + kLabel1Rect.Top - 2), white, "Settings");
    // The bevel: a lowered line along its top edge.
    const float bevelY = origin.y + kBevel1Rect.Top;
    drawList->AddLine(At(origin.x + kBevel1Rect.Left, bevelY + 0.5f),
                      At(origin.x + kBevel1Rect.Left + kBevel1Rect.Width, bevelY + 0.5f), IM_COL32(20, 18, 17, 255));
    drawList->AddLine(At(origin.x + kBevel1Rect.Left, bevelY + 1.5f),
                      At(origin.x + kBevel1Rect.Left + kBevel1Rect.Width, bevelY + 1.5f), IM_COL32(110, 100, 95, 255));

    // The check box: a 13-pixel box and its caption, the whole 81 x 17 area clickable.
    const ImVec2 check = At(origin.x + kFullscreenCheckRect.Left, origin.y + kFullscreenCheckRect.Top);
    // The invisible button is placed at ImGui's cursor, so that is set first. A click toggles the
    // state before the box is drawn, and the tick changes in the same frame.
    ImGui::SetCursorScreenPos(check);
    if (ImGui::InvisibleButton("fullscreencheck", At(kFullscreenCheckRect.Width, kFullscreenCheckRect.Height))) {
        FullscreenChecked = !FullscreenChecked;
        focus_ = TFocus::Fullscreen;
    }
    const float boxTop = check.y + 2;
    drawList->AddRectFilled(At(check.x, boxTop), At(check.x + 13, boxTop + 13), IM_COL32(255, 255, 255, 255));
    drawList->AddRect(At(check.x, boxTop), At(check.x + 13, boxTop + 13), IM_COL32(90, 90, 90, 255));
    if (FullscreenChecked) {
        const ImU32 tick = IM_COL32(0, 0, 0, 255);
        drawList->AddLine(At(check.x + 3, boxTop + 6), At(check.x + 5.5f, boxTop + 9.5f), tick, 2.0f);
        drawList->AddLine(At(check.x + 5.5f, boxTop + 9.5f), At(check.x + 10, boxTop + 3), tick, 2.0f);
    }
    const ImVec2 checkText = At(check.x + 17, check.y + 1);
    drawList->AddText(checkText, white, "Fullscreen");
    UnderlineFirstLetter(drawList, checkText, "Fullscreen", white);
    if (focus_ == TFocus::Fullscreen)
        drawList->AddRect(At(checkText.x - 2, check.y), At(check.x + kFullscreenCheckRect.Width, check.y + 17),
                          IM_COL32(200, 200, 200, 255));

    // The buttons, in the keyboard order: Go, then Quit.
    struct TButtonControl {
        const char* Id;
        const char* Caption;
        TControlRect Rect;
        TFocus FocusValue;
        bool* Pressed;
        // Affects the frame's look only; what Enter does is decided in HandleKey.
        bool Default;
    };
    const TButtonControl buttons[] = {
        {"Button1", "Go", kButton1Rect, TFocus::Go, &goPressed_, true},
        {"Button2", "Quit", kButton2Rect, TFocus::Quit, &quitPressed_, false},
    };
    for (const TButtonControl& button : buttons) {
        const ImVec2 topLeft = At(origin.x + button.Rect.Left, origin.y + button.Rect.Top);
        const ImVec2 bottomRight = At(topLeft.x + button.Rect.Width, topLeft.y + button.Rect.Height);
        ImGui::SetCursorScreenPos(topLeft);
        if (ImGui::InvisibleButton(button.Id, At(button.Rect.Width, button.Rect.Height))) {
            *button.Pressed = true;
            focus_ = button.FocusValue;
        }
        // Asks about the item submitted last, so it must stay directly after this button's
        // InvisibleButton.
        const bool held = ImGui::IsItemActive();
        const TColor face = held ? TColor{200, 200, 200} : kButtonColor;
        drawList->AddRectFilled(topLeft, bottomRight, ToImColor(face));
        // The default button (Go) wears a darker frame, as Enter presses it.
        drawList->AddRect(topLeft, bottomRight,
                          button.Default ? IM_COL32(0, 84, 153, 255) : IM_COL32(120, 120, 120, 255), 0, 0,
                          button.Default ? 2.0f : 1.0f);
        const ImVec2 textSize = ImGui::CalcTextSize(button.Caption);
        const ImVec2 text = At(std::floor(topLeft.x + (button.Rect.Width - textSize.x) / 2),
                               std::floor(topLeft.y + (button.Rect.Height - textSize.y) / 2));
        const ImU32 black = IM_COL32(0, 0, 0, 255);
        drawList->AddText(text, black, button.Caption);
        UnderlineFirstLetter(drawList, text, button.Caption, black);
        if (focus_ == button.FocusValue)
            drawList->AddRect(At(topLeft.x + 3, topLeft.y + 3), At(bottomRight.x - 3, bottomRight.y - 3),
                              IM_COL32(60, 60, 60, 255));
    }
}

void TSetupDialog::DrawGauge() {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 topLeft = At(float(kGauge1Rect.Left), float(kGauge1Rect.Top));
    const ImVec2 bottomRight = At(topLeft.x + kGauge1Rect.Width, topLeft.y + kGauge1Rect.Height);
    drawList->AddRectFilled(topLeft, bottomRight, ToImColor(kGaugeUnfilledColor));
    const int progress = std::clamp(GaugeProgress, 0, 100);
    // Rounded to whole pixels: a gauge 150 wide at 33 percent gives 49.5 and fills 50.
    const float filledWidth = std::round(float(kGauge1Rect.Width) * float(progress) / 100.0f);
    if (filledWidth > 0)
        drawList->AddRectFilled(topLeft, At(topLeft.x + filledWidth, bottomRight.y), ToImColor(kGaugeFilledColor));
    char text[8];
    std::snprintf(text, sizeof text, "%d%%", progress);
    const ImVec2 textSize = ImGui::CalcTextSize(text);
    drawList->AddText(At(std::floor(topLeft.x + (kGauge1Rect.Width - textSize.x) / 2),
                         std::floor(topLeft.y + (kGauge1Rect.Height - textSize.y) / 2)),
                      ToImColor(kGaugeTextColor), text);
}

// Builds one complete ImGui frame for both Draw and DrawProgress. The caller must have selected
// the GUI context and set the display size beforehand, and renders the resulting draw data
// afterwards. Things added later lie on top, so the picture comes first.
void TSetupDialog::BuildFrame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(At(0, 0));
    ImGui::SetNextWindowSize(At(kDialogClientWidth, kDialogClientHeight));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    ImGui::Begin("StartupForm", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddImage(ImTextureID(uintptr_t(pictureTexture_)), At(0, 0), At(kPictureWidth, kPictureHeight));
    if (titleFont_) {
        ImGui::PushFont(titleFont_);
        const char* title = "TARVEX";
        const ImVec2 size = ImGui::CalcTextSize(title);
        const ImVec2 place = At(std::floor((kDialogClientWidth - size.x) / 2), 40);
        drawList->AddText(At(place.x + 2, place.y + 2), IM_COL32(0, 0, 0, 160), title);
        drawList->AddText(place, IM_COL32(255, 214, 150, 255), title);
        ImGui::PopFont();
    }
    // The panel lies over the gauge and hides it until Go.
    if (PanelVisible) DrawPanel();
    else DrawGauge();
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::Render();
}

void TSetupDialog::Paint() {
    if (!context_.MakeCurrent()) return;
    Draw();
    context_.SwapBuffers();
}

void TSetupDialog::Draw() {
    if (!context_.MakeCurrent()) return;
    ImGui::SetCurrentContext(gui_);
    GuiDrawingNewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Replaces the size the SDL backend has just set, so the layout keeps its fixed units. The
    // scale carries it to the real drawable: one twice the client size gives 2 on both axes.
    io.DisplaySize = At(kDialogClientWidth, kDialogClientHeight);
    int drawableWidth = 0, drawableHeight = 0;
    ClientSize(drawableWidth, drawableHeight);
    if (drawableWidth > 0)
        io.DisplayFramebufferScale = At(float(drawableWidth) / kDialogClientWidth, float(drawableHeight) / kDialogClientHeight);
    BuildFrame();
    GuiClearFrame(drawableWidth, drawableHeight);
    GuiDrawingRender(ImGui::GetDrawData());
}

// Painting comes first because it is what detects clicks, so a click is acted on in the same pass.
// The demo window's context is then restored before any handler runs. After Go the dialog is still
// painted while visible, but requests are ignored.
void TSetupDialog::Idle() {
    if (!Visible()) return;
    Paint();
    if (ActiveDisplay) ActiveDisplay->MakeCurrent();
    if (goStarted_) return;
    if (quitPressed_) {
        quitPressed_ = false;
        Button2Click();
    } else if (goPressed_) {
        goPressed_ = false;
        Button1Click();
    }
}

void TSetupDialog::Button2Click() {
    Close();
}

void TSetupDialog::BeginProgressDrawing() {
    // The GUI thread is busy with the scene script and processes no messages, so the progress
    // thread owns the dialog's context until loading is done.
    context_.MakeCurrent();
}

// Runs on the progress thread; without the release the GUI thread could not make this context
// current again.
void TSetupDialog::EndProgressDrawing() {
    context_.ReleaseCurrent();
}

void TSetupDialog::DrawProgress(int32_t counter) {
    GaugeProgress = GaugeProgressFor(counter);
    ImGui::SetCurrentContext(gui_);
    GuiDrawingNewFrame();
    // The platform side of the GUI library is not asked here: it reads input state that belongs to
    // the GUI thread, and the gauge needs none.
    ImGuiIO& io = ImGui::GetIO();
    // The framebuffer scale is not set here: it stays as the last Draw left it, and RunGo paints
    // once before the handover.
    io.DisplaySize = At(kDialogClientWidth, kDialogClientHeight);
    // Normally the SDL backend supplies the frame time; ImGui needs a positive one.
    io.DeltaTime = 1.0f / 60.0f;
    BuildFrame();
    int width = 0, height = 0;
    ClientSize(width, height);
    GuiClearFrame(width, height);
    GuiDrawingRender(ImGui::GetDrawData());
    context_.SwapBuffers();
}

void TSetupDialog::RunGo() {
    Hide();
    PanelVisible = false;
    // Must be false before the thread starts, or it would end after one pass. Button1Click also
    // reads it to tell a failed load from a failed run.
    LoadingDone = false;
    if (FullscreenChecked) {
        demoWindow_->SetBordered(false);
        SetBordered(false);
        // Measured after the border is gone, so the bare window is centred: 400 wide on a 1920
        // screen, it starts at 760.
        int screenWidth = 0, screenHeight = 0, outerWidth = 0, outerHeight = 0;
        platform::ScreenSize(screenWidth, screenHeight);
        OuterSize(outerWidth, outerHeight);
        SetPosition((screenWidth - outerWidth) / 2, (screenHeight - outerHeight) / 2);
    }
    demoWindow_->Show();
    demoWindow_->InitDemo(FullscreenChecked);

    Show();
    // Shows the gauge before any step is counted, since the progress thread draws nothing until
    // the counter leaves 0.
    Paint();
    BringToFront();
    // Hand the dialog's context to the progress thread: a context is current on one thread at most.
    context_.ReleaseCurrent();
    demoWindow_->MakeCurrent();
    loaderThread_ = std::make_unique<TProgressThread>(static_cast<TProgressView&>(*this));
    loaderThread_->Start();

    demoWindow_->LoadDemoData();
    // Set before the wait, which would otherwise never end.
    LoadingDone = true;
    loaderThread_->WaitFor();
    loaderThread_.reset();
    Hide();
    // The dialog had the focus; without a window manager nobody passes it on.
    demoWindow_->BringToFront();
    demoWindow_->MakeCurrent();
    demoWindow_->Go();
    Close();
}

void TSetupDialog::Button1Click() {
    // The panel with the buttons stays hidden once Go has run, so this cannot start twice.
    if (goStarted_) return;
    goStarted_ = true;
    try {
        RunGo();
    } catch (const std::exception& error) {
        // LoadingDone turns true only after LoadDemoData has returned, so a failure while the
        // windows are being prepared counts as a loading failure too.
        const bool loading = !LoadingDone.load();
        if (loading) {
            // The dialog stays up without its panel; closing it ends the program.
            loaderThread_.reset();
            // The thread has been joined by now and has released the dialog's context, so Idle can
            // go on painting the gauge. Since goStarted_ stays set, Go cannot be tried again.
            HandleException(error);
            ExitStatus = 1;
            if (EndOnLoadingFailure) {
                // Nobody is there to close the dialog: say what happened where a user looks.
                const std::string log = WrittenErrorLogPath();
                // The joined string is a temporary that lives until the whole call ends, so its
                // c_str() is valid while fprintf reads it.
                std::fprintf(stderr, "tarvex: loading failed: %s (%s)\n", error.what(),
                             log.empty() ? "the console could not be saved" : ("the console is in " + log).c_str());
                Close();
            }
            return;
        }
        // An exception abandoned the frame loop: the demo window would refuse every close request
        // from now on, so end the run here. Stop the music first, so nothing keeps playing while the
        // error log is written and everything is released.
        if (Music) Music->StopSong();
        HandleException(error);
        ExitStatus = 1;
        // The abandoned loop can no longer report its own end, so it is marked finished before the
        // dialog closes.
        LoopFinished = true;
        Close();
    }
}
