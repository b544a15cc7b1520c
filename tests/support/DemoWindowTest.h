#pragma once
// The demo-window fixture of the shell's tests: the application and a hidden demo window of the
// design size on SDL's offscreen driver. SetUp clears the frame loop's shared flags
// (LoopFinished); TearDown releases the window first, so that the timeline goes
// while the window's GL context still exists, then the program-wide timeline, music and loader,
// the application and any clock the test put in place.
//
// A test that draws for real starts the GL bindings before SetUp and calls InitDemo; one that
// checks GL calls keeps a TGLRecorder (support/GLRecorder.h) as a member.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "effects/Effect.h"
#include "platform/Window.h"
#include "shell/DemoWindow.h"

class DemoWindowTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // The frame loop runs on `framesPerSecond` fixed steps a second instead of the performance
    // counter, until TearDown.
    void UseFixedStepClock(double framesPerSecond);
    // Appends `effect` to the timeline (made when there is none), active from 0 s to the end of any
    // run; returns it.
    template <typename TEffectClass>
    TEffectClass& AddEffect(std::unique_ptr<TEffectClass> effect) {
        TEffectClass& added = *effect;
        AppendEffect(std::move(effect));
        return added;
    }
    // Queues a key press on the demo window as SDL delivers one; the next ProcessMessages, which
    // the frame loop calls after every frame, hands it on.
    void PushKeyDown(SDL_Keycode key, uint16_t modifiers = KMOD_NONE);

    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TDemoWindow> form_;

private:
    void AppendEffect(std::unique_ptr<TEffect> effect);
};
