#include "effects/MotionBlurEffect.h"

#include <algorithm>
#include <cmath>

namespace {
// Additive mode draws the logo small and close: positions at a tenth of the tracks, scale from the
// track's 0..0.5 to 0..0.001.
constexpr float kAdditivePositionDivisor = 10.0f;
constexpr float kAdditiveScaleFactor = 0.002f;
}  // namespace

TMotionBlurEffect::TMotionBlurEffect() {
    Create();
}

void TMotionBlurEffect::Create() {
    TMeshEffect::Create();
    TextureOverride.clear();
    AddTracks(Parameters, kMotionBlurEffectTracks);
}

void TMotionBlurEffect::Start(float time) {
    TMeshEffect::Start(time);
    GL.glDisable(GL_LIGHTING);
    GL.glEnable(GL_COLOR_MATERIAL);
    // Values stay; only the marks go, so the first frame draws nothing and records a pose.
    HistoryValid.fill(false);
}

// Every mesh of this effect has one texture, so MainTexture ends up as that texture. The mesh's
// texture table is left alone: the newspapers share one mesh and each loads its own front page.
void TMotionBlurEffect::Build() {
    const int count = std::min(Mesh.TextureCount, kMaxMeshTextureCount);
    for (int i = 0; i < count; ++i) {
        const std::string fileName = (i == 0 && !TextureOverride.empty()) ? TextureOverride : Mesh.Textures[i].FileName;
        MainTexture = LoadTexture(i, fileName);
    }
}

void TMotionBlurEffect::Render(float time) {
    TMeshEffect::Render(time);
    if (!Active) return;
    RepeatFrameAt(time);
    const float T = time * 10.0f;

    GL.glEnable(GL_BLEND);
    GL.glBlendFunc(GL_SRC_ALPHA, Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);

    const std::array<float, kChannelCount> pose = PoseAt(T);

    // Halves go to even (2.5 gives 2, 3.5 gives 4). The track's range ends at 50, but a value above
    // 50.5 would name a slot past the history: such an N is clamped to the last slot, which keeps
    // the fade computed over N as the track asks up to the history's length.
    const long rounded = std::lrint(TrackValue("Frames", T));
    const int copies = int(std::min<long>(rounded, kMotionBlurMaxCopy));
    const float intensity = TrackValue("Intensity", T);

    arrays_.Prepare(Mesh, true);
    arrays_.Bind();
    // The copy's alpha goes with every corner, as the per-triangle colour of immediate mode did, so
    // llvmpipe interpolates it exactly as before.
    colours_.resize(arrays_.Vertices.size() / 3 * 4);
    GL.glEnableClientState(GL_COLOR_ARRAY);
    GL.glColorPointer(4, GL_FLOAT, 0, colours_.data());
    for (int i = copies; i >= 0; --i) {
        if (!HistoryValid[size_t(i)]) continue;
        const auto slot = [&](TChannel channel) { return History[channel][size_t(i)]; };
        const float alpha = i == 0 ? 1.0f : (1.0f - float(i) / float(copies)) * intensity;
        GL.glPushMatrix();
        GL.glTranslatef(slot(kX), slot(kY), slot(kZ));
        GL.glRotatef(slot(kRotX), 1, 0, 0);
        GL.glRotatef(slot(kRotY), 0, 1, 0);
        GL.glRotatef(slot(kRotZ), 0, 0, 1);
        GL.glScalef(slot(kScale), slot(kScale), slot(kScale));
        // Each copy is depth-tested only against itself and lands over everything drawn before it;
        // the clear colour is left for the main loop's next colour clear.
        GL.glClearColor(0, 0, 0, 0.5f);
        GL.glClear(GL_DEPTH_BUFFER_BIT);
        for (size_t k = 0; k < colours_.size(); k += 4) {
            colours_[k] = colours_[k + 1] = colours_[k + 2] = 1.0f;
            colours_[k + 3] = alpha;
        }
        // With colour material on, the colour is also the lit triangles' ambient and diffuse
        // colour. The current colour is set as well: the effects after this one find it as the
        // last triangle left it.
        arrays_.Draw(
            [this](int material) {
                const TMaterial& m = Mesh.Materials[material];
                SetMaterialColours(m);
                if (m.TextureIndex >= 0) {
                    GL.glEnable(GL_TEXTURE_2D);
                    GL.glBindTexture(GL_TEXTURE_2D, MainTexture);
                } else {
                    GL.glDisable(GL_TEXTURE_2D);
                }
            },
            [alpha] { GL.glColor4f(1, 1, 1, alpha); });
        GL.glPopMatrix();
    }
    GL.glDisableClientState(GL_COLOR_ARRAY);
    TMeshArrays::Unbind();
    LastTime = time;

    RecordPose(time, pose);
}

std::array<float, TMotionBlurEffect::kChannelCount> TMotionBlurEffect::PoseAt(float T) {
    std::array<float, kChannelCount> pose{};
    pose[kX] = TrackValue("X-Position", T);
    pose[kY] = TrackValue("Y-Position", T);
    pose[kZ] = TrackValue("Z-Position", T);
    if (Additive) {
        pose[kX] /= kAdditivePositionDivisor;
        pose[kY] /= kAdditivePositionDivisor;
        pose[kZ] /= kAdditivePositionDivisor;
    }
    pose[kRotX] = TrackValue("X-Rotation", T);
    pose[kRotY] = TrackValue("Y-Rotation", T);
    pose[kRotZ] = TrackValue("Z-Rotation", T) + Rotation.Z;
    pose[kScale] = TrackValue("Scale", T);
    if (Additive) pose[kScale] *= kAdditiveScaleFactor;
    return pose;
}

void TMotionBlurEffect::RepeatFrameAt(float time) {
    if (!recorded_ || time != recordedAt_) return;
    History = historyBefore_;
    HistoryValid = validBefore_;
}

void TMotionBlurEffect::RecordPose(float time, const std::array<float, kChannelCount>& pose) {
    historyBefore_ = History;
    validBefore_ = HistoryValid;
    recorded_ = true;
    recordedAt_ = time;
    for (int k = kMotionBlurSlotCount - 1; k >= 1; --k) {
        for (auto& channel : History) channel[size_t(k)] = channel[size_t(k - 1)];
        HistoryValid[size_t(k)] = HistoryValid[size_t(k - 1)];
    }
    for (int c = 0; c < kChannelCount; ++c) History[size_t(c)][0] = pose[size_t(c)];
    HistoryValid[0] = true;
}

void TMotionBlurEffect::Advance(float time) {
    RepeatFrameAt(time);
    RecordPose(time, PoseAt(time * 10.0f));
    LastTime = time;
}
