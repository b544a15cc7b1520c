#pragma once
// A four-engine propeller aircraft flying along animated tracks. The hull is drawn with its
// materials; one propeller disc is drawn at each engine hub, turning by an animated angle and
// smeared into a fading trail of the last eleven frames' angles.
#include <array>

#include "effects/MeshEffect.h"

inline constexpr int kJetAngleSlotCount = 51;
inline constexpr int kJetTrailCopyCount = 11;  // copies 0..10 of each engine's propeller
inline constexpr const char* kPropellerImage = "prop_0.jpg";

struct TJetEngine {
    TVector3 Hub;        // hull mesh units
    float AngleOffset;   // degrees, keeps the four discs out of step
};
inline constexpr std::array<TJetEngine, 4> kJetEngines = {{
    {{340.1677f, -41.1774f, 422.044f}, 0},
    {{-167.6277f, -63.3732f, 444.0303f}, 30},
    {{167.6277f, -63.3732f, 444.0303f}, 14},
    {{-340.1677f, -41.1774f, 422.044f}, 80},
}};

class TJetEffect : public TMeshEffect {
public:
    TJetEffect();
    void Create() override;
    void Render(float time) override;
    void Advance(float time) override;
    void ForgetHistory() override {
        TMeshEffect::ForgetHistory();
        AngleHistory.fill(0);
        recorded_ = false;
    }
    void Build() override;

    // Only its faces, vertices, normals and texture coordinates are used.
    TMeshData PropMesh;
    uint32_t PropTexture = 0;
    // Propeller angles in degrees of past rendered frames, slot 0 the previous frame's; zero after
    // construction and never reset.
    std::array<float, kJetAngleSlotCount> AngleHistory{};

private:
    TMeshArrays propArrays_, hullArrays_;

private:
    // Records the frame's angle at `time`. A frame at the time of the one recorded last (edit mode
    // draws a paused frame again and again) first takes the trail back to what that frame drew, so
    // it draws the same picture instead of collapsing the trail onto one angle.
    void RecordAngle(float time, float angle);
    void RepeatFrameAt(float time);
    bool recorded_ = false;   // an angle was recorded since the history was last forgotten
    float recordedAt_ = 0;    // demo seconds of that frame
    std::array<float, kJetAngleSlotCount> beforeRecord_{};  // the history that frame drew
};
