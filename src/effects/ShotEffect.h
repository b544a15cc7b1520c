#pragma once
// A small textured mesh showing a shot at a fixed place in the scenery, switched on and off by its
// "On" track and shaken slightly by its position tracks.
#include "effects/MeshEffect.h"

inline constexpr float kShotOnThreshold = 0.5f;

class TShotEffect : public TMeshEffect {
public:
    TShotEffect();
    void Create() override;
    void Render(float time) override;
    void Build() override;
};
