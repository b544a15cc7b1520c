#pragma once
// One picture drawn as a flat, alpha-blended quad in eye space, over whatever the effects before it
// drew: text plates, filters, fades and the closing scroller. Its tracks move, turn, stretch and
// fade the quad; "Light" is its opacity.
//
// Main thread only.
#include <memory>
#include <string>

#include "effects/Effect.h"

class TTextureImage;

// One textured quad facing the viewer, 2 x halfWidth by 2 x halfHeight around the origin, the
// picture's first row at the bottom edge. The overlay and the flip-book draw their pictures with it.
void EmitPictureQuad(float halfWidth, float halfHeight);

class TPictureEffect : public TEffect {
public:
    // An empty maskFileName leaves the picture's own alpha (opaque for JPEG pictures).
    TPictureEffect(const std::string& imageFileName, const std::string& maskFileName);
    ~TPictureEffect() override;

    void Create() override;
    void Start(float time) override;
    void Stop() override;
    // Leaves blending on, depth testing and lighting on, and the modelview matrix at the identity.
    void Render(float time) override;

    std::unique_ptr<TTextureImage> Bitmap;
};

// The quad's half side in its own units before the 1/10000 scale: 100 x scale on each side.
inline constexpr float kPictureQuadHalfSide = 100.0f;
inline constexpr float kPictureEffectUnitScale = 0.0001f;
