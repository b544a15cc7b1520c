#include "shell/DemoWindow.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>

#include "assets/Loader.h"
#include "effects/ParameterFile.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "shell/SetupDialog.h"

bool QuitRequested = false;
bool LoopFinished = false;
bool ViewReady = false;
bool CameraMoveMode = false;
float DemoTime = 0;
float StartSeconds = 0;
float FrameRate = 0;
std::unique_ptr<TModulePlayer> Music;
bool MouseDown = false;
int32_t LastMouseX = 0;
int32_t LastMouseY = 0;
TDemoWindow* TarvexForm = nullptr;

namespace {

constexpr float kFieldOfViewDegrees = 45.0f;
constexpr double kNearPlane = 0.001;
constexpr double kFarPlane = 40.0;

int RoundHalfEven(double value) {
    return int(std::nearbyint(value));
}

// The user's decimal separator, looked up without changing the program's own locale (the parsers
// of the tools and parameter texts rely on the C locale's '.').
std::string UserDecimalSeparator() {
    static const std::string separator = [] {
        std::string result = ".";
        if (locale_t user = newlocale(LC_NUMERIC_MASK, "", locale_t(0))) {
            if (const char* radix = nl_langinfo_l(RADIXCHAR, user); radix && *radix) result = radix;
            freelocale(user);
        }
        return result;
    }();
    return separator;
}

std::string FormatTwoDecimals(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    std::string result = text;
    const std::string& separator = UserDecimalSeparator();
    if (separator != ".")
        if (const size_t point = result.find('.'); point != std::string::npos) result.replace(point, 1, separator);
    return result;
}

}  // namespace

TViewport LetterboxViewport(int width, int height) {
    int viewWidth = RoundHalfEven(double(height) * double(kViewAspect));
    int viewHeight = height;
    if (viewWidth > width + 1) {
        viewWidth = width;
        viewHeight = RoundHalfEven(double(width) / double(kViewAspect));
    }
    return {(width - viewWidth) / 2, (height - viewHeight) / 2, viewWidth, viewHeight};
}

std::string FrameCaption(float frameRate, float demoTime) {
    return "Tarvex - " + FormatTwoDecimals(frameRate) + " fps" + FormatTwoDecimals(demoTime) + " s";
}

TDemoWindow::TDemoWindow(int clientWidth, int clientHeight)
    : TDisplayWindow([clientWidth, clientHeight] {
          platform::TWindowOptions options;
          options.Caption = "Tarvex";
          options.Name = "TarvexForm";
          options.ClientWidth = clientWidth;
          options.ClientHeight = clientHeight;
          options.Sizeable = true;
          return options;
      }()) {
    TarvexForm = this;
    auto& handlers = Handlers();
    handlers.KeyPress = [this](char character) { FormKeyPress(character); };
    handlers.CloseQuery = [this] { return FormCloseQuery(); };
    handlers.Close = [this] { FormClose(); };
    handlers.Resize = [this](int, int) { FormResize(); };
    handlers.DblClick = [this] { FormDblClick(); };
    handlers.MouseDown = [this](platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
        FormMouseDown(button, shift, x, y);
    };
    handlers.MouseMove = [this](platform::TShiftState shift, int x, int y) { FormMouseMove(shift, x, y); };
    handlers.MouseUp = [this](platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
        FormMouseUp(button, shift, x, y);
    };
}

TDemoWindow::~TDemoWindow() {
    AudioOut.reset();
    if (TarvexForm == this) TarvexForm = nullptr;
}

void TDemoWindow::StartAudioOutput() {
    AudioOut = std::make_unique<TDeviceOutput>(Music.get());
    AudioOut->Setup(kAudioBlockBytes, kAudioMaxQueuedBlocks);
    AudioOut->StartOutput();
}

void TDemoWindow::InitDemo(bool fullScreen) {
    if (fullScreen) {
        SetPosition(0, 0);
        SetFullScreen(true);
        InitDisplay();
        platform::ShowCursor(false);
    } else {
        InitDisplay();
    }
    int width = 0, height = 0;
    ClientSize(width, height);
    SetupViewport(width, height);

    GL.glEnable(GL_TEXTURE_2D);
    GL.glEnable(GL_LIGHTING);
    GL.glEnable(GL_LIGHT0);
    const GLfloat lightPosition[4] = {0, 0, 0, 1};
    const GLfloat lightDiffuse[4] = {2, 2, 2, 1};
    GL.glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL.glEnable(GL_BLEND);
    GL.glDisable(GL_DEPTH_TEST);
    GL.glShadeModel(GL_SMOOTH);
    GL.glLoadIdentity();
    PresentDisplay();
    ViewReady = true;
}

void TDemoWindow::SetupViewport(int width, int height) {
    const TViewport view = LetterboxViewport(width, height);
    GL.glViewport(view.X, view.Y, view.Width, view.Height);
    GL.glMatrixMode(GL_PROJECTION);
    GL.glLoadIdentity();
    GLU.gluPerspective(kFieldOfViewDegrees, kViewAspect, kNearPlane, kFarPlane);
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
}

void TDemoWindow::Go() {
    MainLoop();
    Log("mainloop leave");
}

void TDemoWindow::MainLoop() {
    int64_t previousSample = ReadCounter();
    if (Music) Music->PlaySong();
    StartSeconds = float((long double)ReadCounter() / (long double)CounterFrequency);
    while (!QuitRequested) {
        DemoTime = float((long double)ReadCounter() / (long double)CounterFrequency - (long double)StartSeconds);
        if (DemoTime > kFadeStartSeconds && Music && Music->MasterVolume.load() > 0)
            Music->MasterVolume.store(uint8_t(Music->MasterVolume.load() - 1));
        if (DemoTime > kDemoEndSeconds) Close();
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glLoadIdentity();
        if (EffectList) UpdateAndRenderEffects(*EffectList, DemoTime);
        PresentDisplay();
        ClockSource().FramePresented();
        FrameRate = 1.0f / SecondsSince(previousSample);
        previousSample = ReadCounter();
        SetCaption(FrameCaption(FrameRate, DemoTime));
        if (QuitAfterSeconds >= 0 && DemoTime >= QuitAfterSeconds) QuitRequested = true;
        if (platform::TApplication* application = platform::TApplication::Instance())
            application->ProcessMessages();
    }
    if (Music) Music->StopSong();
    DemoTime = 0;
    LoopFinished = true;
}

void TDemoWindow::DeInitDemo() {
    EffectList.reset();
    RestoreDisplay();
    Log("Stopping BASS");
    Log("Freeing BASS");
}

void TDemoWindow::FormKeyPress(char character) {
    if (character == 27) QuitRequested = true;
    if (character == 32) CameraMoveMode = !CameraMoveMode;
    // Keeps the camera editor's work: without it every drag is lost when the demo ends.
    if (character == 's' || character == 'S') SaveActiveCamera();
}

void TDemoWindow::FormMouseDown(platform::TMouseButton, platform::TShiftState, int x, int y) {
    MouseDown = true;
    LastMouseX = x;
    LastMouseY = y;
}

void TDemoWindow::FormMouseUp(platform::TMouseButton, platform::TShiftState, int, int) {
    MouseDown = false;
}

TEffect* TDemoWindow::ActiveCamera() {
    if (!EffectList) return nullptr;
    for (int i = 0; i < EffectList->Count(); ++i) {
        TEffect& effect = EffectList->Items(i);
        if (!dynamic_cast<TCameraEffect*>(&effect)) continue;
        effect.UpdateActive(DemoTime);
        if (effect.Active) return &effect;
    }
    return nullptr;
}

void TDemoWindow::FormMouseMove(platform::TShiftState shift, int x, int y) {
    if (!MouseDown) return;
    if (!shift.Left && !shift.Right) return;
    const int32_t dx = x - LastMouseX;
    const int32_t dy = y - LastMouseY;
    LastMouseX = x;
    LastMouseY = y;

    // Indices of the camera's parameters: positions 0..2, rotations 3..5 (degrees).
    float change[6] = {0, 0, 0, 0, 0, 0};
    if (!CameraMoveMode) {
        if (shift.Left) {
            change[3] = float(dy);
            change[4] = float(dx);
        } else {
            change[5] = float(dx);
        }
    } else {
        if (shift.Left) {
            change[0] = float(dx);
            change[2] = float(dy);
        } else {
            change[1] = float(dy);
        }
    }

    TEffect* camera = ActiveCamera();
    if (!camera || camera->Parameters.Count() < 6) return;
    const float T = DemoTime * 10.0f;
    for (const int index : {3, 4, 5, 0, 1, 2}) {
        TEffectParameter& parameter = camera->Parameters.Items(index);
        const int K = parameter.NearestKey(T);
        float V;
        if (index >= 3) {
            V = parameter.KeyValue(K) + change[index] * kDragDegreesPerPixel;
            if (V > 360.0f) V -= 360.0f;
            if (V < -360.0f) V += 360.0f;
        } else {
            V = parameter.KeyValue(K) + change[index] * kDragUnitsPerPixel;
        }
        parameter.SetKeyValue(K, V);
    }
}

std::string TDemoWindow::SaveActiveCamera() {
    TEffect* camera = ActiveCamera();
    if (!camera) {
        Log("No active camera to save.");
        return {};
    }
    const std::string folder = UseArchive ? std::string() : DataFolder;
    const std::string path = folder + camera->Name + ".dat";
    const std::vector<uint8_t> bytes = WriteParameterFile(*camera);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) {
        Log("Could not write " + path);
        return {};
    }
    if (!written) {
        Log("Could not write " + path);
        return {};
    }
    Log("Saved camera " + camera->Name + " to " + path);
    return path;
}

bool TDemoWindow::FormCloseQuery() {
    if (LoopFinished) return true;
    QuitRequested = true;
    return false;
}

void TDemoWindow::FormClose() {
    DeInitDemo();
    platform::ShowCursor(true);
}

bool TDemoWindow::FormCanResize(int, int) {
    return true;
}

void TDemoWindow::FormResize() {
    if (!ViewReady) return;
    int width = 0, height = 0;
    ClientSize(width, height);
    SetupViewport(width, height);
}

void TDemoWindow::FormDblClick() {
    if (Bordered()) {
        SetFullScreen(true);
        platform::ShowCursor(false);
    } else {
        SetFullScreen(false);
        SetBordered(true);
        Restore();
        platform::ShowCursor(true);
    }
}
