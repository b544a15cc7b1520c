#pragma once
// A small unlit textured mesh flying along position, rotation and scale tracks, trailed by fading
// copies of its poses in the last rendered frames, oldest first.
#include <array>
#include <string>

#include "effects/MeshEffect.h"

inline constexpr int kMotionBlurSlotCount = 51;
// The newest slot a copy may be drawn from; a "Frames" value above it is clamped.
inline constexpr int kMotionBlurMaxCopy = kMotionBlurSlotCount - 1;

class TMotionBlurEffect : public TMeshEffect {
public:
    // The seven channels of a recorded pose.
    enum TChannel { kX, kY, kZ, kRotX, kRotY, kRotZ, kScale, kChannelCount };

    TMotionBlurEffect();
    void Create() override;
    void Start(float time) override;
    void Render(float time) override;
    void Advance(float time) override;
    void Build() override;
    void ForgetHistory() override {
        TMeshEffect::ForgetHistory();
        recorded_ = false;
    }

    // Slot 0 holds the pose sampled in the previous rendered frame, slot k the pose k frames earlier.
    std::array<std::array<float, kMotionBlurSlotCount>, kChannelCount> History{};
    std::array<bool, kMotionBlurSlotCount> HistoryValid{};
    uint32_t MainTexture = 0;     // bound for every textured material
    std::string TextureOverride;  // when set, loaded instead of the mesh's first texture
    bool Additive = false;        // additive blending, positions / 10, scale x 0.002

private:
    std::array<float, kChannelCount> PoseAt(float T);
    // Records the frame's pose at `time`. A frame at the time of the one recorded last (edit mode
    // draws a paused frame again and again) first takes the trail back to what that frame drew, so
    // it draws the same picture instead of filling the trail with copies of one pose.
    void RecordPose(float time, const std::array<float, kChannelCount>& pose);
    void RepeatFrameAt(float time);
    bool recorded_ = false;   // a pose was recorded since the history was last forgotten
    float recordedAt_ = 0;    // demo seconds of that frame
    std::array<std::array<float, kMotionBlurSlotCount>, kChannelCount> historyBefore_{};  // what that frame drew
    std::array<bool, kMotionBlurSlotCount> validBefore_{};
    TMeshArrays arrays_;
    std::vector<float> colours_;  // 4 per corner: white with the copy's alpha
};
