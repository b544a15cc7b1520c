#include "effects/FlipBookEffect.h"

#include <cmath>

#include "assets/TextureBatch.h"
#include "assets/TextureImage.h"
#include "effects/PictureEffect.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"

namespace {


enum : int { kXPosition, kYPosition, kZPosition, kXRotation, kYRotation, kZRotation, kXScale, kYScale, kFrame };

// Where the flip-book stands in its scene, shared with the fire that burns beside it.
constexpr float kPlaceX = 1.8293f, kPlaceY = -0.0653f, kPlaceZ = -2.3169f;
constexpr float kQuadHalfSide = 100.0f;  // 100 x scale each way before the 1/1000 scale
constexpr float kUnitScale = 0.001f;

}  // namespace

std::string FlipBookNumberText(int number) {
    std::string text = std::to_string(number);
    if (number >= 0 && text.size() < 2) text = "0" + text;
    return text;
}

TFlipBookEffect::TFlipBookEffect(const std::string& imagePrefix, const std::string& maskPrefix, int firstNumber,
                                   int lastNumber) {
    Create();
    for (int64_t n = firstNumber; n <= lastNumber && Frames.size() < size_t(kFlipBookMaxFrames); ++n) {
        const std::string number = FlipBookNumberText(int(n));
        Frames.push_back(MakeTexture(imagePrefix + number + ".jpg", maskPrefix + number + ".jpga"));
    }
    FrameTotal = int32_t(Frames.size());
    picturesLoaded_ = true;
    AddFrameParameter();
}

TFlipBookEffect::~TFlipBookEffect() = default;

void TFlipBookEffect::Create() {
    TEffect::Create();
    AddTracks(Parameters, kFlipBookEffectTracks);
    if (picturesLoaded_) AddFrameParameter();
}

void TFlipBookEffect::AddFrameParameter() {
    AddTrack(Parameters, std::span(kFlipBookEffectTracks).back(), float(FrameTotal - 1));
}

void TFlipBookEffect::Start(float) { Log("BitmapAnimation.start"); }

void TFlipBookEffect::Stop() {}

int TFlipBookEffect::FrameSlot(float frameValue) const {
    if (FrameTotal <= 0) return -1;
    // The track's range is exactly the loaded slots; the clamp only guards a damaged track.
    const float rounded = std::isfinite(frameValue) ? std::nearbyint(frameValue) : 0.0f;
    if (rounded < 0) return 0;
    if (rounded > float(FrameTotal - 1)) return FrameTotal - 1;
    return int(rounded);
}

void TFlipBookEffect::Render(float time) {
    if (!Active) return;
    // With no pictures there is nothing to show; drawing a quad with whatever texture happens to
    // be bound would put a stray picture into the scene.
    const float T = time * 10.0f;
    auto value = [&](int index) { return Parameters.Items(index).ValueAt(T); };
    const int slot = FrameSlot(value(kFrame));
    if (slot < 0) return;
    GL.glEnable(GL_BLEND);
    GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL.glDisable(GL_LIGHTING);
    GL.glPushMatrix();
    GL.glTranslatef(kPlaceX, kPlaceY, kPlaceZ);
    GL.glTranslatef(value(kXPosition), value(kYPosition), value(kZPosition));
    GL.glRotatef(value(kXRotation), 1, 0, 0);
    GL.glRotatef(value(kYRotation), 0, 1, 0);
    GL.glRotatef(value(kZRotation), 0, 0, 1);
    const float x = kQuadHalfSide * value(kXScale);
    const float y = kQuadHalfSide * value(kYScale);
    GL.glColor4f(1, 1, 1, 1);
    GL.glScalef(kUnitScale, kUnitScale, kUnitScale);
    Frames[size_t(slot)]->Bind();
    EmitPictureQuad(x, y);
    GL.glPopMatrix();
    GL.glEnable(GL_LIGHTING);
}
