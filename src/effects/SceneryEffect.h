#pragma once
// The static scenery of a scene: a large textured mesh compiled once into a display list, lit by
// one directional light whose direction follows three tracks, optionally in fog. It is the scene's
// root: its Start sets the depth, lighting and fog state the scene's other effects draw with.
#include "effects/MeshEffect.h"

class TSceneryEffect : public TMeshEffect {
public:
    TSceneryEffect();
    ~TSceneryEffect() override;
    void Create() override;
    void Start(float time) override;
    void Render(float time) override;
    void Build() override;

    float FogDensity = 0;  // exponential-squared density; fog only above kFogThreshold
};

inline constexpr float kFogThreshold = 0.05f;
// The one scene texture drawn with cut-out edges takes its alpha from a second picture.
inline constexpr const char* kMaskedTextureName = "sc4_8.jpg";
inline constexpr const char* kMaskedTextureAlpha = "sc4_8a.jpg";
