/*
 * Brings up and dismantles the demo window around program-wide objects that outlive a fixture, so
 * TearDown empties them, and PushKeyDown works only between the two because it reads the window's
 * id.
 */
#include "support/DemoWindowTest.h"

#include "assets/Loader.h"
#include "engine/Clock.h"
#include "music/ModulePlayer.h"

namespace {

// Far past the end of the production, in tenths of a second.
constexpr int kWholeRun = 100000;

}  // namespace

void DemoWindowTest::SetUp() {
    application_ = std::make_unique<platform::TApplication>();
    form_ = std::make_unique<TDemoWindow>();
    LoopFinished = false;
}

void DemoWindowTest::TearDown() {
    form_.reset();
    EffectList.reset();
    Music.reset();
    Loader.reset();
    application_.reset();
    SetClockSource(nullptr);
}

void DemoWindowTest::UseFixedStepClock(double framesPerSecond) {
    SetClockSource(std::make_unique<TFixedStepClock>(framesPerSecond));
}

void DemoWindowTest::AppendEffect(std::unique_ptr<TEffect> effect) {
    // Replaces any span the effect came with: 0 to 100000 tenths is 10000 s.
    effect->StartTime = 0;
    effect->EndTime = kWholeRun;
    if (!EffectList) EffectList = std::make_unique<TEffectList>();
    EffectList->Add(std::move(effect));
}

void DemoWindowTest::PushKeyDown(SDL_Keycode key, uint16_t modifiers) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = form_->Id();
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    // SDL copies the event into its queue, so the local one may go.
    SDL_PushEvent(&event);
}
