#pragma once
// One way to run the demo, for the program, capture's pictures and video, the benchmark and the
// tests: the engine with its seed and clock, the setup dialog and the demo window, the asset
// source, Go (at once, or by the user in the dialog), the frame loop, the exit status, and the
// tear-down in reverse order.
//
//   TDemoRunSettings settings;
//   settings.Assets = TAssetSource::Archive("data.plk");
//   settings.QuitAfterSeconds = 2;
//   const TDemoRunResult result = RunDemo(std::move(settings));
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assets/AssetSource.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "shell/DemoWindow.h"

struct TDemoRunSettings {
    // Names the run on standard error ("tarvex: ...", "capture: ...").
    std::string Program = "tarvex";
    // The application's title, where the platform shows one; empty for none.
    std::string ApplicationTitle;
    TAssetSource Assets;
    // The setup dialog is shown and waits for Go (or Quit); otherwise Go is pressed at once and a
    // failure while loading ends the run with a line on standard error.
    bool ShowDialog = false;
    // The dialog's full-screen choice.
    bool FullScreen = false;
    // The demo window's client area; a window made by MakeWindow chooses its own.
    int ClientWidth = kDesignClientWidth;
    int ClientHeight = kDesignClientHeight;
    // Room for edit mode's overlay: where the screen has it, the window is made larger than the
    // design size (EditWindowSize); the picture is letterboxed into it as always.
    bool RoomForOverlay = false;
    // End as Escape would at the first frame at or past this demo time; negative for never.
    float QuitAfterSeconds = -1.0f;
    // The program-wide generator's fixed seed; none for a seed from the time of day.
    std::optional<uint32_t> Seed;
    // What fills the GL tables: the system's OpenGL 1.1, or our GL 1.1 over OpenGL ES 3.0. By
    // default the one selected so far (gl1 unless a caller chose), so a test's run draws with the
    // renderer the test runs under.
    TRenderer Renderer = SelectedRenderer();
    // The clock of the frame loop; null for the performance counter.
    std::unique_ptr<TClockSource> Clock;
};

// Edit mode's window: the overlay needs some 1280 x 800 pixels to show an effect's tracks and its
// whole span; on a smaller screen as much as fits with room for the window's frame, never less than
// the design size (minWidth x minHeight).
inline constexpr int kEditClientWidth = 1280;
inline constexpr int kEditClientHeight = 800;
inline constexpr int kWindowFrameAllowance = 64;  // pixels of title bar and borders kept free
void EditWindowSize(int screenWidth, int screenHeight, int minWidth, int minHeight, int& width, int& height);

struct TDemoRunHooks {
    // What the program adds to the frame loop (edit mode, the stills, the export): made for the
    // demo window before Go. Unset: the player's loop.
    std::function<std::unique_ptr<TFrameHooks>(TDemoWindow& window)> MakeFrameHooks;
    // Makes the demo window: a test's own, whose LoadDemoData adds to the timeline. Unset: a
    // TDemoWindow of the settings' size.
    std::function<std::unique_ptr<TDemoWindow>()> MakeWindow;
    // Runs once the dialog has closed, while the demo window and its GL context still exist (what
    // a tool made in that context goes here, and what it wants to read from its window).
    std::function<void(TDemoWindow& window)> AfterRun;
    // An exception kept the windows from being made or from running (no display, no GL context):
    // `message` says what, and `failure` is the exception when it was a std::exception. Runs while
    // the engine still runs. Unset: one line "<program>: <message>" on standard error.
    std::function<void(const std::string& message, const std::exception* failure)> OnFailure;
};

struct TDemoRunResult {
    // 0; 1 when loading or the frame loop failed (the dialog's exit status) or the windows could
    // not be made.
    int Status = 0;
    // UnloadedAssetsLine of the run, taken before the engine stopped; empty when every asset loaded.
    std::string UnloadedAssets;
};

// Runs the demo from the engine's start to its stop.
TDemoRunResult RunDemo(TDemoRunSettings settings, const TDemoRunHooks& hooks = {});

// The parts of RunDemo for a caller that drives the demo window itself (the benchmark): the
// engine with the settings' seed and clock (which it takes); StopEngine ends it.
void StartDemoEngine(TDemoRunSettings& settings);
// A demo window of the settings' size with their asset source and quit-after time; hidden.
std::unique_ptr<TDemoWindow> MakeDemoWindow(const TDemoRunSettings& settings);
// Applies the settings' asset source and quit-after time to `window`.
void ConfigureDemoWindow(TDemoWindow& window, const TDemoRunSettings& settings);

// The asset source of the command line: the folder `dataFolder` when given (a '/' is added when it
// has none), else the archive `archiveFile`, or when that is empty "data.plk" looked for where
// FindProductionArchive looks from `executableFolder`. False, with one line for standard error
// after the program's name in `error`, when the folder or the archive is not there.
bool ChooseAssetSource(const std::optional<std::string>& dataFolder, const std::string& archiveFile,
                       const std::string& executableFolder, TAssetSource& source, std::string& error);
