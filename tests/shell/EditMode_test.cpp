// Edit mode's frame loop on a fixed-step clock (ten frames a second) with the GL calls recorded:
// pausing, seeking by keys, stepping, looping with the music in step, the parameter files' reload
// and the camera's save.
#include "shell/EditMode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <vector>

#include "assets/Loader.h"
#include "common/Stream.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "timeline/ParameterFile.h"
#include "timeline/TrackCheck.h"
#include "engine/Clock.h"
#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "music/ModuleWriter.h"
#include "music/MusicFixtures.h"
#include "platform/Window.h"
#include "shell/DemoWindow.h"
#include "shell/EditHooks.h"
#include "support/DemoWindowTest.h"
#include "support/GLRecorder.h"

namespace {

namespace fs = std::filesystem;

// Records each frame's demo time and how far the music has been rendered; runs a step of the
// test's script at chosen frames.
class TScriptEffect : public TEffect {
public:
    struct TFrame {
        float Time;
        int64_t MusicFrames;
    };
    std::vector<TFrame> Frames;
    std::function<void(int frameIndex)> OnFrame;
    int RunUps = 0;  // every run-up of a seek starts by making each effect forget its history

    void ForgetHistory() override {
        ++RunUps;
        TEffect::ForgetHistory();
    }

    void Render(float time) override {
        // Run-up frames of a seek are drawn too; only the frame loop's own frames are recorded.
        if (!TarvexForm || !EditSessionOf(*TarvexForm) || std::fabs(time - float(EditSessionOf(*TarvexForm)->Time())) > 1e-6f) return;
        Frames.push_back({time, Music ? Music->RenderedFrames() : -1});
        if (OnFrame) OnFrame(int(Frames.size()) - 1);
    }
};

int64_t MusicFrame(double seconds) { return std::llround(seconds * kDmfOutputRate); }

// The last console line that starts with `prefix`, or empty.
std::string ConsoleLine(const std::string& prefix) {
    const std::vector<std::string> lines = Console().Lines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->rfind(prefix, 0) == 0) return *line;
    return {};
}

class EditModeTest : public DemoWindowTest {
protected:
    // Edit mode as the next Run starts it. These tests act from inside the frames of a paused
    // session, which an idle editor would not draw: it draws every frame here.
    TEditModeSettings edit_;

public:
    void SetUp() override {
        DemoWindowTest::SetUp();
        UseFixedStepClock(10.0);
        edit_.IdleWhenPaused = false;
        const std::vector<uint8_t> song = OneNoteSong(0);
        Music = std::make_unique<TModulePlayer>();
        Music->LoadFromMemory(song.data(), song.size(), "small.dmf");
        script_ = &AddEffect(std::make_unique<TScriptEffect>());
    }

    // Runs edit mode from `at`; `step(frame)` acts at each frame, and the run ends after `frames`.
    void Run(double at, int frames, std::function<void(int)> step) {
        script_->OnFrame = [this, frames, step](int frame) {
            if (step) step(frame);
            if (frame + 1 >= frames) form_->RequestQuit();
        };
        edit_.At = at;
        UseEditMode(*form_, edit_);
        form_->Go();
    }
    std::vector<float> Times() const {
        std::vector<float> times;
        for (const auto& frame : script_->Frames) times.push_back(frame.Time);
        return times;
    }

    TGLRecorder recorder_;
    TScriptEffect* script_ = nullptr;
};

TEST_F(EditModeTest, StartsPausedAtTheGivenTimeAndPauseHoldsTimeAndMusic) {
    Run(5.0, 9, [this](int frame) {
        if (frame == 2 || frame == 5) EditSessionOf(*form_)->SetPaused(frame == 5);
    });
    const std::vector<TScriptEffect::TFrame>& f = script_->Frames;
    ASSERT_EQ(f.size(), 9u);
    // Paused at 5 s: the time stands and the music is not rendered on.
    for (int i : {0, 1, 2}) EXPECT_FLOAT_EQ(f[size_t(i)].Time, 5.0f) << i;
    EXPECT_EQ(f[0].MusicFrames, f[2].MusicFrames);
    // Playing from frame 2: a tenth of a second a frame, the music sought to the paused time.
    EXPECT_NEAR(f[3].Time, 5.1f, 1e-4f);
    EXPECT_NEAR(f[5].Time, 5.3f, 1e-4f);
    EXPECT_EQ(f[3].MusicFrames, MusicFrame(5.0));
    // Paused again at frame 5: the time and the music hold.
    for (int i : {6, 7, 8}) {
        EXPECT_FLOAT_EQ(f[size_t(i)].Time, f[5].Time) << i;
        EXPECT_EQ(f[size_t(i)].MusicFrames, f[5].MusicFrames) << i;
    }
    EXPECT_EQ(EditSessionOf(*form_), nullptr);  // the session ends with the frame loop
}

TEST_F(EditModeTest, KeysSeekStepAndGoHome) {
    struct TCase {
        const char* name;
        std::function<void(EditModeTest&)> keys;
        double expected;  // seconds after the keys, starting paused at 20 s
    };
    const double row = 4.0 * kDmfDefaultBytesPerTick / kDmfBytesPerSecond;  // 1/15 s
    const TCase cases[] = {
        {"Right x10", [](EditModeTest& t) { for (int i = 0; i < 10; ++i) t.PushKeyDown(SDLK_RIGHT); }, 30.0},
        {"Left", [](EditModeTest& t) { t.PushKeyDown(SDLK_LEFT); }, 19.0},
        {"Shift+Right", [](EditModeTest& t) { t.PushKeyDown(SDLK_RIGHT, KMOD_LSHIFT); }, 30.0},
        {"Shift+Left x3 stops at 0",
         [](EditModeTest& t) { for (int i = 0; i < 3; ++i) t.PushKeyDown(SDLK_LEFT, KMOD_RSHIFT); }, 0.0},
        {"Home", [](EditModeTest& t) { t.PushKeyDown(SDLK_HOME); }, 0.0},
        {"period x3", [](EditModeTest& t) { for (int i = 0; i < 3; ++i) t.PushKeyDown(SDLK_PERIOD); }, 20.0 + 3.0 / 60.0},
    };
    for (const TCase& c : cases) {
        script_->Frames.clear();
        LoopFinished = false;
        Run(20.0, 2, [&](int frame) {
            if (frame == 0) c.keys(*this);
        });
        ASSERT_EQ(script_->Frames.size(), 2u) << c.name;
        EXPECT_NEAR(script_->Frames[1].Time, c.expected, 1e-4) << c.name;
    }

    // Rows of the song: frame 0 is on a row's start only if the song's first row is there, so
    // the rows are checked against the player's own table.
    script_->Frames.clear();
    Run(1.0, 4, [&](int frame) {
        if (frame == 0) PushKeyDown(SDLK_DOWN);
        if (frame == 1) PushKeyDown(SDLK_DOWN);
        if (frame == 2) PushKeyDown(SDLK_UP);
    });
    ASSERT_EQ(script_->Frames.size(), 4u);
    const std::vector<TRowStart>& rows = Music->RowStarts();
    auto rowAt = [&](double t) {
        int index = -1;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].Frame <= MusicFrame(t)) index = int(r);
        return index;
    };
    const int first = rowAt(script_->Frames[1].Time);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(script_->Frames[1].Time, double(rows[size_t(first)].Frame) / kDmfOutputRate, 1e-5);
    EXPECT_NEAR(script_->Frames[2].Time - script_->Frames[1].Time, row, 1e-5);
    EXPECT_NEAR(script_->Frames[3].Time, script_->Frames[1].Time, 1e-5);
}

TEST_F(EditModeTest, LoopReturnsToItsStartWithTheMusicInStep) {
    Run(10.0, 16, [this](int frame) {
        if (frame == 0) {
            PushKeyDown(SDLK_LEFTBRACKET);
            PushKeyDown(SDLK_p);
        }
        if (frame == 6) {
            PushKeyDown(SDLK_RIGHTBRACKET);
            PushKeyDown(SDLK_l);
        }
    });
    const std::vector<float> times = Times();
    ASSERT_EQ(times.size(), 16u);
    // P counts from the next frame: 10.0 s twice, then a tenth more each frame.
    EXPECT_FLOAT_EQ(times[1], 10.0f);
    EXPECT_NEAR(times[6], 10.5f, 1e-4f);
    // The loop is 10.0 to 10.5 s from frame 6 on: the frame that would reach 10.6 s shows 10.0 s.
    int wraps = 0;
    for (size_t i = 7; i < times.size(); ++i) {
        EXPECT_GE(times[i], 10.0f - 1e-4f) << i;
        EXPECT_LT(times[i], 10.5f - 1e-4f) << i;
        if (times[i] < times[i - 1]) {
            ++wraps;
            EXPECT_FLOAT_EQ(times[i], 10.0f) << i;
            // The music was sought to the loop's start at that very frame.
            EXPECT_EQ(script_->Frames[i].MusicFrames, MusicFrame(10.0)) << i;
        }
    }
    EXPECT_EQ(wraps, 2);
}

TEST_F(EditModeTest, LoopNeedsAnEndAfterItsStart) {
    Run(3.0, 2, [this](int frame) {
        if (frame == 0) {
            EditSessionOf(*form_)->SetLoopEnd();
            EditSessionOf(*form_)->ToggleLoop();
        }
    });
    EXPECT_FALSE(ConsoleLine("Set the loop with [ and ] first").empty());
}

TEST_F(EditModeTest, ALoopsStartStaysBeforeItsEndAndPlaybackNeverStandsStill) {
    // Keys pressed paused at 10 s, then P: the loop left, the console's word, and the frames after.
    struct TCase {
        const char* name;
        std::vector<SDL_Keycode> keys;
        double start, end;  // the loop after the keys; negative: not set
        bool looping;
        const char* said;   // the start of the last console line about the loop
    };
    const TCase cases[] = {
        {"start past the end clears the end", {SDLK_LEFTBRACKET, SDLK_RIGHT, SDLK_RIGHTBRACKET, SDLK_l, SDLK_RIGHT, SDLK_LEFTBRACKET},
         12.0, -1, false, "Loop start 12.00 s; its end was not after it and is cleared"},
        {"end before the start clears the start", {SDLK_LEFTBRACKET, SDLK_LEFT, SDLK_RIGHTBRACKET, SDLK_l},
         -1, 9.0, false, "Set the loop with [ and ] first"},
        {"end on the start clears the start", {SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET},
         -1, 10.0, false, "Loop end 10.00 s; its start was not before it and is cleared"},
        {"a loop playing from its end wraps and plays on", {SDLK_LEFTBRACKET, SDLK_RIGHT, SDLK_RIGHTBRACKET, SDLK_l},
         10.0, 11.0, true, "Looping on (10.00 s to 11.00 s)"},
    };
    for (const TCase& c : cases) {
        script_->Frames.clear();
        LoopFinished = false;
        double start = 0, end = 0;
        bool looping = false;
        std::string notice;
        Run(10.0, 14, [&](int frame) {
            if (frame == 0) {
                for (SDL_Keycode key : c.keys) PushKeyDown(key);
                PushKeyDown(SDLK_p);
            }
            if (frame == 1) {
                start = EditSessionOf(*form_)->LoopStart();
                end = EditSessionOf(*form_)->LoopEnd();
                looping = EditSessionOf(*form_)->Looping();
                notice = EditSessionOf(*form_)->Notice();
            }
        });
        EXPECT_NEAR(start, c.start, 1e-6) << c.name;
        EXPECT_NEAR(end, c.end, 1e-6) << c.name;
        EXPECT_EQ(looping, c.looping) << c.name;
        EXPECT_EQ(notice.rfind(c.said, 0), 0u) << c.name << ": " << notice;
        // Playing from frame 1: every frame shows a new time (a seek at every frame would hold it).
        const std::vector<float> times = Times();
        ASSERT_EQ(times.size(), 14u) << c.name;
        for (size_t i = 3; i < times.size(); ++i) EXPECT_NE(times[i], times[i - 1]) << c.name << " frame " << i;
        if (c.looping) {
            for (float t : times) EXPECT_LT(t, float(c.end)) << c.name;
        }
    }
}

TEST_F(EditModeTest, PlaysTheMusicOnTheDeviceOnlyWhileNotPaused) {
    form_->StartAudioOutput();  // SDL's dummy driver under CTest
    ASSERT_TRUE(form_->AudioOut->Running);
    bool runningWhilePaused = true, runningWhilePlaying = false;
    Run(2.0, 6, [&](int frame) {
        if (frame == 1) runningWhilePaused = form_->AudioOut->Running;
        if (frame == 2) EditSessionOf(*form_)->SetPaused(false);
        if (frame == 4) runningWhilePlaying = form_->AudioOut->Running;
    });
    EXPECT_FALSE(runningWhilePaused);
    EXPECT_TRUE(runningWhilePlaying);
    EXPECT_GE(script_->Frames[4].MusicFrames, MusicFrame(2.0));
    form_->AudioOut.reset();
}

TEST_F(EditModeTest, ANewStartOrEndRunsTheRunUpOnceAndAGroupOfThemWhenItEnds) {
    int before = 0, effect = -1;
    Run(1.0, 6, [&](int frame) {
        TEditSession& session = *EditSessionOf(*form_);
        switch (frame) {
            case 0:
                before = script_->RunUps;
                effect = session.Model().IndexOf(script_);
                ASSERT_GE(effect, 0);
                EXPECT_TRUE(session.Apply(edit::TRetime{effect, 0, 900}).Ok);
                break;
            case 1:
                EXPECT_EQ(script_->RunUps, before + 1);
                // A bar dragged with the mouse: many retimes, one run-up once it is let go.
                session.BeginGroup();
                session.Apply(edit::TRetime{effect, 0, 800});
                session.Apply(edit::TRetime{effect, 0, 700});
                break;
            case 2:
                EXPECT_EQ(script_->RunUps, before + 1);
                session.EndGroup();
                break;
            case 3: {
                EXPECT_EQ(script_->RunUps, before + 2);
                EXPECT_FALSE(session.Apply(edit::TRetime{effect, 5, 5}).Ok);
                const std::string said = ConsoleLine("Edit refused: ");
                EXPECT_NE(said.find("before the end"), std::string::npos) << said;
                EXPECT_EQ(session.Message(), said);
                EXPECT_TRUE(session.MessageIsRefusal());
                break;
            }
            case 4:
                EXPECT_EQ(script_->RunUps, before + 2);  // refused: nothing changed
                EXPECT_TRUE(session.Undo().Ok);          // the group undone, back to 90 s: the run-up again
                EXPECT_FALSE(session.MessageIsRefusal());
                break;
            case 5: EXPECT_EQ(script_->RunUps, before + 3); break;
        }
    });
    EXPECT_EQ(script_->EndTime, 900);
    EXPECT_EQ(script_->Frames.size(), 6u);
}

class EditReloadTest : public EditModeTest {
public:
    void SetUp() override {
        EditModeTest::SetUp();
        folder_ = fs::temp_directory_path() / ("tarvex-edit-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        auto camera = std::make_unique<TCameraEffect>();
        camera->Name = "Camera edit";
        camera_ = camera.get();
        EffectList->Add(std::move(camera));
        WriteCamera(50, 7.0f);
        Loader = std::make_unique<TLoader>(TAssetSource::Folder(folder_.string() + "/"));
        Loader->LoadStream("Camera edit.dat", ParameterFileReader(*camera_));
    }
    void TearDown() override {
        EditModeTest::TearDown();
        fs::remove_all(folder_);
    }
    // The camera's file with two keys of `value` on every track, active from `start` to `end`.
    void WriteCamera(int32_t end, float value, int32_t start = 0) {
        TCameraEffect source;
        source.Name = "Camera edit";
        source.StartTime = start;
        source.EndTime = end;
        for (int p = 0; p < source.Parameters.Count(); ++p) {
            TEffectParameter& parameter = source.Parameters.Items(p);
            parameter.TrackStart = float(start);
            parameter.TrackEnd = float(end);
            parameter.KeyCount = 2;
            parameter.Keys[2].Time = kTrackTimeSpan;
            parameter.SetKeyValue(0, value);
            parameter.SetKeyValue(1, value);
        }
        WriteBytes(WriteParameterFile(source));
    }
    void WriteBytes(const std::vector<uint8_t>& bytes) {
        const fs::path path = folder_ / "Camera edit.dat";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Coarse file-system clocks could leave the time as it was; move it on by hand.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(++writes_));
    }

    fs::path folder_;
    TCameraEffect* camera_ = nullptr;
    int writes_ = 0;
};

TEST_F(EditReloadTest, AChangedFileIsReloadedAndABrokenOneKeepsTheOldTracks) {
    ASSERT_EQ(camera_->EndTime, 50);
    ASSERT_NEAR(camera_->Parameters.Items(0).KeyValue(0), 7.0f, 1e-4f);
    // Polled twice a second: at ten frames a second the change is seen within five frames.
    Run(1.0, 24, [this](int frame) {
        if (frame == 1) WriteCamera(80, 9.0f);
        if (frame == 8) {
            EXPECT_EQ(camera_->EndTime, 80);
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(0), 9.0f, 1e-4f);
            EXPECT_FALSE(ConsoleLine("Reloaded Camera edit.dat").empty());
            std::vector<uint8_t> bytes = WriteParameterFile(*camera_);
            bytes.resize(bytes.size() - 3);  // cut inside the last key
            WriteBytes(bytes);
        }
        if (frame == 15) {
            EXPECT_EQ(camera_->EndTime, 80);
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(0), 9.0f, 1e-4f);
            const std::string last = Console().Lines().back();
            EXPECT_EQ(last.rfind("Could not reload Camera edit.dat: ", 0), 0u) << last;
            WriteCamera(60, 3.0f);
            PushKeyDown(SDLK_r);  // R rereads at once
        }
        if (frame == 16) {
            EXPECT_EQ(camera_->EndTime, 60);
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(0), 3.0f, 1e-4f);
        }
    });
    EXPECT_EQ(script_->Frames.size(), 24u);
}

TEST_F(EditReloadTest, AReloadThatMovesAnEffectsStartRunsTheRunUpAgain) {
    int before = 0;
    Run(1.0, 5, [&](int frame) {
        if (frame == 0) {
            before = script_->RunUps;
            WriteCamera(50, 9.0f);  // new values, the same span: the frame reads them afresh
            PushKeyDown(SDLK_r);
        }
        if (frame == 1) {
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(0), 9.0f, 1e-4f);
            EXPECT_EQ(script_->RunUps, before);
            WriteCamera(50, 9.0f, 5);  // the camera now starts at 0.5 s: what ran before 1 s differs
            PushKeyDown(SDLK_r);
        }
        if (frame == 2) {
            EXPECT_EQ(camera_->StartTime, 5);
            EXPECT_EQ(script_->RunUps, before + 1);
        }
    });
    // The run-up did not move the time: the frames after it are at 1 s still.
    EXPECT_EQ(Times(), std::vector<float>(5, 1.0f));
}

TEST_F(EditReloadTest, ACameraDragIsOneCheckedUndoStepOfTheSession) {
    platform::TShiftState left;
    left.Left = true;
    Run(1.0, 2, [&](int frame) {
        if (frame != 0) return;
        TEditSession& session = *EditSessionOf(*form_);
        form_->FormMouseDown(platform::TMouseButton::Left, left, 100, 100);
        form_->FormMouseMove(left, 110, 100);
        form_->FormMouseMove(left, 120, 104);
        form_->FormMouseUp(platform::TMouseButton::Left, left, 120, 104);
        EXPECT_NEAR(camera_->Parameters.Items(kCameraYRotation).KeyValue(0), 7.0f + 20.0f, 1e-3f);
        EXPECT_NEAR(camera_->Parameters.Items(kCameraXRotation).KeyValue(0), 7.0f + 4.0f, 1e-3f);
        EXPECT_EQ(session.UnsavedCount(), 1);
        ASSERT_TRUE(session.Undo().Ok);
        EXPECT_FALSE(session.Model().CanUndo());
        EXPECT_NEAR(camera_->Parameters.Items(kCameraYRotation).KeyValue(0), 7.0f, 1e-4f);
        EXPECT_EQ(session.UnsavedCount(), 0);
    });
}

TEST_F(EditReloadTest, UnsavedEditsSurviveAChangeOnDiskAndTheDisksVersionIsAnUndoableStep) {
    int effect = -1;
    std::string message;
    std::vector<int> waiting;
    bool undoKept = false;
    Run(1.0, 30, [&](int frame) {
        TEditSession& edit = *EditSessionOf(*form_);
        if (frame == 0) {
            effect = edit.Model().IndexOf(camera_);
            ASSERT_TRUE(edit.Apply(edit::TSetKeyValue{effect, 0, 1, 2.0f}).Ok);
            ASSERT_EQ(edit.UnsavedCount(), 1);
            // Its own bytes again: nothing new on disk, nothing said, the edit stays.
            std::ifstream in(folder_ / "Camera edit.dat", std::ios::binary);
            WriteBytes({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        }
        if (frame == 8) {
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(1), 2.0f, 1e-4f);
            EXPECT_EQ(edit.UnsavedCount(), 1);
            EXPECT_TRUE(edit.DiskVersionsWaiting().empty());
            WriteCamera(80, 9.0f);  // another program writes the file
        }
        if (frame == 16) {
            // The edit and the old timing stay; the change is said; the disk's version waits.
            EXPECT_EQ(camera_->EndTime, 50);
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(1), 2.0f, 1e-4f);
            EXPECT_EQ(edit.UnsavedCount(), 1);
            message = edit.Message();
            waiting = edit.DiskVersionsWaiting();
            // R rereads: still no replacement of unsaved edits.
            edit.ReloadAll();
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(1), 2.0f, 1e-4f);
            // Shift+R takes the disk's version, as one step.
            PushKeyDown(SDLK_r, KMOD_LSHIFT);
        }
        if (frame == 18) {
            EXPECT_EQ(camera_->EndTime, 80);
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(1), 9.0f, 1e-4f);
            EXPECT_EQ(edit.UnsavedCount(), 0);
            // Undo brings the edits back (unsaved against the disk's version), and the one before it
            // is still there: no history was dropped.
            ASSERT_TRUE(edit.Undo().Ok);
            EXPECT_EQ(camera_->EndTime, 50);
            EXPECT_NEAR(camera_->Parameters.Items(0).KeyValue(1), 2.0f, 1e-4f);
            EXPECT_EQ(edit.UnsavedCount(), 1);
            undoKept = edit.Undo().Ok && std::fabs(camera_->Parameters.Items(0).KeyValue(1) - 7.0f) < 1e-4f;
            EXPECT_FALSE(edit.TakeDiskVersion(-1).Ok);  // taken already
        }
    });
    EXPECT_NE(message.find("Camera edit.dat changed on disk; the unsaved edits of Camera edit are kept"),
              std::string::npos)
        << message;
    EXPECT_EQ(ConsoleLine("Camera edit.dat changed on disk"), message);
    EXPECT_EQ(waiting, std::vector<int>{effect});
    EXPECT_TRUE(undoKept);
}

TEST_F(EditReloadTest, AFileThatCannotBeTheEffectsIsRefusedWithWhyAndTheOldTracksStay) {
    const fs::path path = folder_ / "Camera edit.dat";
    auto replace = [&](const std::vector<uint8_t>& bytes) {
        fs::remove(path);
        WriteBytes(bytes);
    };
    const std::vector<uint8_t> original = WriteParameterFile(*camera_);  // what the file holds
    auto camera = [&](const std::function<void(TCameraEffect&)>& change) {
        TCameraEffect source;
        TMemoryStream stream(original);
        LoadParameters(source, stream, "Camera edit.dat");
        change(source);
        return WriteParameterFile(source);
    };
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        const char* Said;
    };
    const std::vector<TCase> cases = {
        {"another effect's file copied over it",
         [&] { replace(camera([](TCameraEffect& c) { c.Name = "Explosion"; })); },
         "the file is of effect \"Explosion\", not \"Camera edit\""},
        {"4 KiB of zero bytes", [&] { replace(std::vector<uint8_t>(4096, 0)); }, "Stream read error"},
        {"a blank effect (no name, no times, no tracks)", [&] { replace(std::vector<uint8_t>(12, 0)); },
         "the file is of effect \"\""},
        {"a track fewer",
         [&] {
             TMemoryStream stream(original);
             TParameterFile file = ReadParameterFile(stream, "x");
             file.Tracks.pop_back();
             replace(WriteParameterFile(file));
         },
         "tracks, the effect"},
        {"a key that is not a number",
         [&] { replace(camera([](TCameraEffect& c) { c.Parameters.Items(2).Keys[1].Value = std::nanf(""); })); },
         "is not a number"},
        {"a key past the track's end",
         [&] { replace(camera([](TCameraEffect& c) { c.Parameters.Items(1).Keys[2].Time = 600.0f; })); },
         "outside 0 .. 500"},
        {"an end before its start", [&] { replace(camera([](TCameraEffect& c) { c.EndTime = -5; })); },
         "before the end"},
        {"larger than a parameter file can be",
         [&] {
             replace({});
             fs::resize_file(path, uintmax_t(kMaxParameterFileBytes) + 1);
         },
         "more than the"},
        {"a pipe, which would block the open",
         [&] {
             fs::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "is a pipe, not a regular file"},
    };
    const std::vector<uint8_t> before = WriteParameterFile(*camera_);
    std::vector<std::string> said(cases.size());
    std::vector<bool> kept(cases.size());
    Run(1.0, int(cases.size()) + 2, [&](int frame) {
        if (frame < 1 || frame > int(cases.size())) return;
        const TCase& c = cases[size_t(frame - 1)];
        c.Make();
        EditSessionOf(*form_)->ReloadAll();
        said[size_t(frame - 1)] = EditSessionOf(*form_)->Message();
        kept[size_t(frame - 1)] = WriteParameterFile(*camera_) == before && EditSessionOf(*form_)->UnsavedCount() == 0;
    });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_TRUE(kept[i]);
        EXPECT_EQ(said[i].rfind("Could not reload Camera edit.dat: ", 0), 0u) << said[i];
        EXPECT_NE(said[i].find(cases[i].Said), std::string::npos) << said[i];
        EXPECT_NE(said[i].find("; the old tracks stay"), std::string::npos) << said[i];
    }
}

TEST_F(EditReloadTest, SSavesTheActiveCameraWithItsEditsIntoTheDataFolderAndItsText) {
    form_->Assets = TAssetSource::Folder(folder_.string() + "/");
    const fs::path texts = folder_ / "timeline";
    fs::create_directories(texts);
    edit_.TimelineFolder = texts.string();
    Run(1.0, 2, [this](int frame) {
        if (frame == 0) {
            camera_->Parameters.Items(4).SetKeyValue(1, 42.0f);  // as a drag would
            PushKeyDown(SDLK_s);
        }
    });
    const std::string path = folder_.string() + "/Camera edit.dat";
    EXPECT_EQ(ConsoleLine("Saved camera "), "Saved camera Camera edit to " + path);
    TCameraEffect reread;
    TFileStream stream(path, TFileStream::TMode::OpenRead);
    LoadParameters(reread, stream, path);
    EXPECT_NEAR(reread.Parameters.Items(4).KeyValue(1), 42.0f, 1e-4f);
    EXPECT_NEAR(reread.Parameters.Items(4).KeyValue(0), 7.0f, 1e-4f);
    EXPECT_EQ(reread.Name, "Camera edit");
    // The production's source text goes with it, so a rebuild keeps the save; the temporary files
    // were renamed over their targets.
    std::ifstream text(texts / "Camera edit.txt");
    const std::string source((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(source.find("Camera edit"), std::string::npos) << source;
    EXPECT_EQ(std::distance(fs::directory_iterator(texts), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);  // the file and timeline/
}

TEST_F(EditReloadTest, SInArchiveModeSaysThereIsNoDataFolderAndWritesNothing) {
    const fs::path here = fs::current_path();
    fs::current_path(folder_);
    fs::remove(folder_ / "Camera edit.dat");
    std::string notice;
    Run(1.0, 2, [&](int frame) {
        if (frame == 0) PushKeyDown(SDLK_s);
        if (frame == 1) notice = EditSessionOf(*form_)->Notice();
    });
    fs::current_path(here);
    const std::string said = ConsoleLine("Cannot save the camera: ");
    EXPECT_NE(said.find("--data DIR"), std::string::npos) << said;
    EXPECT_EQ(notice, said);
    EXPECT_FALSE(fs::exists(folder_ / "Camera edit.dat"));
}

TEST_F(EditReloadTest, AFailedSaveSaysWhyOnTheConsoleAndTheOverlay) {
    const std::string missing = (folder_ / "missing").string() + "/";
    form_->Assets = TAssetSource::Folder(missing);
    std::string notice;
    Run(1.0, 2, [&](int frame) {
        if (frame == 0) PushKeyDown(SDLK_s);
        if (frame == 1) notice = EditSessionOf(*form_)->Notice();
    });
    const std::string said = ConsoleLine("Could not save camera Camera edit: ");
    EXPECT_NE(said.find(missing + "Camera edit.dat: No such file or directory"), std::string::npos) << said;
    EXPECT_EQ(notice, said);
}

TEST_F(EditModeTest, ArchiveModeHasNothingToReload) {
    Loader = std::make_unique<TLoader>(TAssetSource::Archive("missing-archive.plk"));
    Run(0.0, 2, [this](int frame) {
        if (frame == 0) PushKeyDown(SDLK_r);
    });
    EXPECT_FALSE(ConsoleLine("Nothing to reload").empty());
}

}  // namespace
