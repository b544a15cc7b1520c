#pragma once
// A translucent water surface whose texture ripples and drifts. It draws with the lighting, fog and
// depth state of its scene's lit scene effect; its translucency comes from its material's alpha.
#include "effects/MeshEffect.h"

class TWaterEffect : public TMeshEffect {
public:
    TWaterEffect();
    void Create() override;
    void Start(float time) override;
    void Render(float time) override;
    void Advance(float time) override;
    void Build() override;

    float Phase = 0;  // ripple phase, radians, kept in 0..2 pi

private:
    void AdvancePhase(float time);
    TMeshArrays arrays_;
    std::vector<float> rippledTexCoords_;  // 2 per corner, remade every frame
};
