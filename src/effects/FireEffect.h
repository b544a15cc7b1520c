#pragma once
// A small fire of 300 particles. Each rises from the emitter, slows, narrows towards the fire's
// axis as it climbs, shrinks and fades, and is re-spawned when its life is over. Each is drawn as a
// soft pentagon (a fan with a transparent rim) turned to face the viewer, with additive blending,
// so overlapping particles add up to a glowing flame.
//
// The simulation draws from the program-wide random generator. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/Effect.h"

struct TVector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;  // 1 for points; takes no part in the drawing
};

// (2u - 1) x with u uniform in [0, 1) from the program-wide generator.
float RandomSigned(float x);
// Uniform between low and high (in either order): low + |RandomSigned(high - low)|.
float RandomBetween(float high, float low);
TVector4 MakeVector(float x, float y, float z);
TVector4 AddVector(const TVector4& a, const TVector4& b);
TVector4 ScaleVector(const TVector4& v, float fx, float fy, float fz);
// Rotations in place about one axis, angle in radians; each sets w to 1.
void RotateX(TVector4& v, float angle);
void RotateY(TVector4& v, float angle);
void RotateZ(TVector4& v, float angle);

class TFireEffect;

// One corner of the fire's triangles as OpenGL reads it from the batch: colour, then position.
struct TParticleVertex {
    float Colour[4];    // red, green, blue, alpha
    float Position[3];  // particle units
};

// Draws a batch of particle triangles in one call, blended additively without depth writes; the
// current colour and the blend state are as before afterwards.
void DrawParticleBatch(const std::vector<TParticleVertex>& batch);

class TParticle {
public:
    virtual ~TParticle() = default;
    virtual void Reset() = 0;
    virtual void Update(float dt) = 0;  // seconds
    // Adds the particle's triangles to the batch the effect draws once all particles are in.
    virtual void Draw(std::vector<TParticleVertex>& batch) = 0;

    TVector4 Offset;  // position relative to the origin
    TFireEffect* Owner = nullptr;
};

class TFireParticle : public TParticle {
public:
    void Reset() override;
    void Update(float dt) override;
    void Draw(std::vector<TParticleVertex>& batch) override;

    TVector4 Origin;    // the emitter at spawn time
    TVector4 Velocity;  // particle units per second
    float Life = 0;      // seconds left
    float LifeTotal = 0; // seconds it was spawned with
    float Size = 0;      // radius of the fan
    float Spread = 0;    // the owner's spread at spawn time
};

// The longest time step one Update takes. Beyond it the slow-down factor 1 - dt x Life / LifeTotal
// could fall below 0 (a pause of the frame loop, a dragged window) and its square root would be
// undefined; one second keeps it at 0 or above, since Life never exceeds LifeTotal.
inline constexpr float kFireMaxTimeStep = 1.0f;
inline constexpr int kFireParticleCount = 300;
inline constexpr int kFireWarmUpRounds = 501;
inline constexpr float kFireWarmUpStep = 0.05f;  // seconds

class TFireEffect : public TEffect {
public:
    TFireEffect();
    ~TFireEffect() override;

    void Create() override;
    void Start(float time) override;
    void Stop() override;
    void Render(float time) override;
    void Advance(float time) override;
    void ForgetHistory() override {
        TEffect::ForgetHistory();
        updated_ = false;
    }

    void AddParticles(int count);
    void ResetAll();
    // Runs the warm-up of the next Start now (at load time) and keeps its result, leaving the
    // particles, the emitter settings and the generator as they were. The next Start takes it in
    // place of the 150,300 particle updates when the generator's seed is still the one it had here;
    // otherwise it warms up as usual.
    void PrepareWarmUp();

    // The simulation goes through the particle base's operations only, so a test may put its own
    // particles here; AddParticles fills it with fire particles.
    std::vector<std::unique_ptr<TParticle>> Particles;
    TFloat3 ViewRotation;  // degrees, copied from the camera at every Render
    // Emitter settings; Start sets them to these values again.
    TVector4 EmitterPosition = {0, 0, 0, 1};
    TVector4 VelocityMin = {0, 2.5f, 0, 1};
    TVector4 VelocityMax = {6, 10.5f, 6, 1};
    float LifeJitter = 1.0f;
    float LifeBase = 3.0f;
    float Spread = 7.0f;
    int32_t FanSegments = 5;

private:
    void SetEmitterDefaults();
    // Respawns every particle and runs the warm-up rounds.
    void WarmUp();
    bool HoldsOnlyFireParticles() const;
    // Moves every particle on to `time`. A frame at the time of the last update (edit mode draws a
    // paused frame again and again) leaves them as they are: a step of 0 is not nothing for a
    // particle respawned in that frame, whose size the next update sets.
    void UpdateParticles(float time);
    bool updated_ = false;   // the particles were moved on since the last Start or ForgetHistory
    float updatedAt_ = 0;    // demo seconds of that update

    struct TPreparedWarmUp {
        uint32_t SeedBefore = 0;  // the generator's seed the warm-up started from
        uint32_t SeedAfter = 0;
        std::vector<TFireParticle> Particles;
    };
    std::unique_ptr<TPreparedWarmUp> prepared_;
    std::vector<TParticleVertex> batch_;  // this frame's triangles, 3 corners each
};
