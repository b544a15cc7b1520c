/*
 * Simulates and draws a fire as particles that move, age and respawn in place, so their number
 * stays constant. Start brings the fire to a burning state, either by running the warm-up or by
 * taking the result PrepareWarmUp stored. After that Render and Advance both step the particles by
 * the time since LastTime and then move LastTime on; Render also collects the triangles into one
 * batch and draws it. All randomness comes from the shared RandSeed, so the order of the draws
 * decides how the fire looks.
 */
#include "effects/FireEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "common/Random.h"
#include "effects/CameraEffect.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"

namespace {


// Indexes into kFireEffectTracks, so they must follow that table's order.
enum : int { kXPosition, kYPosition, kZPosition };

// The fire's place in its scene (the flip-book of the same scene stands there too).
constexpr float kPlaceX = 1.8293f, kPlaceY = -0.0653f, kPlaceZ = -2.3169f;
// Particle units to scene units.
constexpr float kParticleScale = 0.02f;
constexpr float kRadiansPerDegree = float(std::numbers::pi / 180.0);

}  // namespace

float RandomSigned(float x) { return float((2.0 * Random() - 1.0) * double(x)); }

// The absolute value folds the signed draw to one side: for 10.5 and 2.5 it yields 0 to 8, giving
// 2.5 to 10.5.
float RandomBetween(float high, float low) { return low + std::fabs(RandomSigned(high - low)); }

TVector4 MakeVector(float x, float y, float z) { return {x, y, z, 1}; }

TVector4 AddVector(const TVector4& a, const TVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

TVector4 ScaleVector(const TVector4& v, float fx, float fy, float fz) { return {v.x * fx, v.y * fy, v.z * fz, v.w}; }

void RotateX(TVector4& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Both new coordinates are computed from the old ones before v is overwritten; the other two
    // rotations do the same.
    const float y = v.y * c - v.z * s;
    const float z = v.y * s + v.z * c;
    v = {v.x, y, z, 1};
}

void RotateY(TVector4& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v.x * c + v.z * s;
    const float z = v.z * c - v.x * s;
    v = {x, v.y, z, 1};
}

void RotateZ(TVector4& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v.x * c - v.y * s;
    const float y = v.x * s + v.y * c;
    v = {x, y, v.z, 1};
}

// Uses seven random draws. Size is not touched, so it keeps its old value until the next Update
// that does not respawn.
void TFireParticle::Reset() {
    Origin = Owner->EmitterPosition;
    Offset = {0, 0, 0, 1};
    Spread = Owner->Spread;
    // Separate statements keep the draws in x, y, z order.
    const float rx = RandomSigned(Spread) / 8;
    const float ry = RandomSigned(Spread) / 16;
    const float rz = RandomSigned(Spread) / 8;
    Offset = AddVector(Offset, {rx, ry, rz, 0});
    // The defaults give 2 to 4 seconds. The life must stay above 0, as Update and Draw divide by
    // LifeTotal.
    Life = Owner->LifeBase + RandomSigned(Owner->LifeJitter);
    LifeTotal = Life;
    const float vx = RandomBetween(Owner->VelocityMax.x, Owner->VelocityMin.x);
    const float vy = RandomBetween(Owner->VelocityMax.y, Owner->VelocityMin.y);
    const float vz = RandomBetween(Owner->VelocityMax.z, Owner->VelocityMin.z);
    Velocity = {vx, vy, vz, 1};
}

void TFireParticle::Update(float dt) {
    // NaN is caught first because clamp would let it through. A negative step, from time running
    // backwards, becomes 0.
    dt = std::isnan(dt) ? 0.0f : std::clamp(dt, 0.0f, kFireMaxTimeStep);
    Life -= dt;
    if (Life <= 0) {
        Reset();
        return;
    }
    Offset.x += Velocity.x * dt;
    Offset.y += Velocity.y * dt;
    Offset.z += Velocity.z * dt;
    // Braking is strongest in a young particle, and sideways speed fades faster than the climb.
    // With dt 0.05, Life 2 and LifeTotal 4, k is 0.975: x and z keep about 95% of their speed, y
    // about 98.7%.
    const float k = 1 - dt * Life / LifeTotal;
    Velocity.x *= k * k;
    Velocity.y *= std::sqrt(k);
    Velocity.z *= k * k;
    // The radius shrinks evenly with age, from at most 1.75 at the default spread of 7 towards 0.
    Size = Life / LifeTotal * Spread / 4;
    if (Offset.y > Spread / 3) {
        // Above a third of the spread the flame narrows: pull x and z towards the axis.
        const float e = 1 - Velocity.y * dt / (2 * LifeTotal);
        Offset.x *= e;
        Offset.z *= e;
    }
}

void TFireParticle::Draw(std::vector<TParticleVertex>& batch) {
    const float A = Life / LifeTotal;
    const TVector4 P = AddVector(Origin, Offset);
    // A is the share of life left. At half life the centre has blue 0.375 and alpha 0.15.
    const TParticleVertex centre = {{1, 0.5f, 0.75f * (1 - A), 0.3f * A}, {P.x, P.y, P.z}};
    // With alpha 0 the rim adds nothing under the additive blend, which gives the soft edge.
    const float rimColour[4] = {1 - A * A, 0.5f * (1 - A * A), 0, 0};
    const int segments = Owner->FanSegments;
    TParticleVertex previous{};
    // The last rim point repeats the first to close the fan: 5 segments take 6 points and give 5
    // triangles, or 15 corners.
    for (int i = 0; i <= segments; ++i) {
        const float angle = float(2 * std::numbers::pi) * float(i) / float(segments);
        TVector4 v = MakeVector(std::cos(angle) * Size, std::sin(angle) * Size, 0);
        // Negative angles applied in the order X, Y, Z undo a view turned by glRotatef about X,
        // then Y, then Z, so the fan faces the viewer.
        RotateX(v, -Owner->ViewRotation.X * kRadiansPerDegree);
        RotateY(v, -Owner->ViewRotation.Y * kRadiansPerDegree);
        RotateZ(v, -Owner->ViewRotation.Z * kRadiansPerDegree);
        const TParticleVertex rim = {{rimColour[0], rimColour[1], rimColour[2], rimColour[3]},
                                     {P.x + v.x, P.y + v.y, P.z + v.z}};
        // The fan's triangles one by one, corners in the order a fan gives them: centre, then
        // the rim from one spoke to the next.
        if (i > 0) {
            batch.push_back(centre);
            batch.push_back(previous);
            batch.push_back(rim);
        }
        previous = rim;
    }
}

void DrawParticleBatch(const std::vector<TParticleVertex>& batch) {
    // front() below needs at least one element.
    if (batch.empty()) return;
    // Additive, and behind the scene's depth without writing it, so the particles add up in any order.
    GL.glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    GL.glDepthMask(GL_FALSE);
    GL.glEnableClientState(GL_COLOR_ARRAY);
    GL.glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL reads straight from the vector's memory, so the batch must not change before
    // glDrawArrays returns.
    GL.glColorPointer(4, GL_FLOAT, sizeof(TParticleVertex), batch.front().Colour);
    GL.glVertexPointer(3, GL_FLOAT, sizeof(TParticleVertex), batch.front().Position);
    GL.glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size()));
    GL.glDisableClientState(GL_COLOR_ARRAY);
    GL.glDisableClientState(GL_VERTEX_ARRAY);
    // The depth mask is not part of the attribute groups pushed above, so it is set back by hand.
    GL.glDepthMask(GL_TRUE);
    GL.glPopAttrib();
}

TFireEffect::TFireEffect() {
    Create();
    // The particles can spawn before any Start because the header gives the emitter settings their
    // initial values.
    AddParticles(kFireParticleCount);
}

TFireEffect::~TFireEffect() = default;

void TFireEffect::Create() {
    TEffect::Create();
    AddTracks(Parameters, kFireEffectTracks);
}

void TFireEffect::AddParticles(int count) {
    for (int i = 0; i < count; ++i) {
        auto particle = std::make_unique<TFireParticle>();
        // Reset reads the emitter through Owner, so the owner is set first.
        particle->Owner = this;
        particle->Reset();
        Particles.push_back(std::move(particle));
    }
}

void TFireEffect::ResetAll() {
    for (auto& particle : Particles) particle->Reset();
}

// Shared by Start and PrepareWarmUp, so that both warm up from identical settings.
void TFireEffect::SetEmitterDefaults() {
    EmitterPosition = MakeVector(0, 0, 0);
    VelocityMin = MakeVector(0, 2.5f, 0);
    VelocityMax = MakeVector(6, 10.5f, 6);
    LifeJitter = 1.0f;
    LifeBase = 3.0f;
    Spread = 7.0f;
    FanSegments = 5;
}

void TFireEffect::WarmUp() {
    ResetAll();
    // Run the fire for 25 simulated seconds so it is already burning when first drawn.
    for (int round = 0; round < kFireWarmUpRounds; ++round)
        for (auto& particle : Particles) particle->Update(kFireWarmUpStep);
}

// Guards the static casts in PrepareWarmUp and Start; an empty list passes.
bool TFireEffect::HoldsOnlyFireParticles() const {
    for (const auto& particle : Particles)
        if (!dynamic_cast<const TFireParticle*>(particle.get())) return false;
    return true;
}

void TFireEffect::PrepareWarmUp() {
    // Dropped before the check, so a refusal leaves no outdated result behind.
    prepared_.reset();
    if (!HoldsOnlyFireParticles()) return;
    std::vector<TFireParticle> current;
    for (const auto& particle : Particles) current.push_back(static_cast<const TFireParticle&>(*particle));
    const auto settings =
        std::make_tuple(EmitterPosition, VelocityMin, VelocityMax, LifeJitter, LifeBase, Spread, FanSegments);
    auto prepared = std::make_unique<TPreparedWarmUp>();
    prepared->SeedBefore = RandSeed;
    SetEmitterDefaults();
    WarmUp();
    prepared->SeedAfter = RandSeed;
    for (const auto& particle : Particles) prepared->Particles.push_back(static_cast<const TFireParticle&>(*particle));
    // Everything as it was: the particles, the settings and the generator.
    for (size_t i = 0; i < Particles.size(); ++i) static_cast<TFireParticle&>(*Particles[i]) = current[i];
    // The order must match the make_tuple above, or settings of the same type would be swapped
    // silently.
    std::tie(EmitterPosition, VelocityMin, VelocityMax, LifeJitter, LifeBase, Spread, FanSegments) = settings;
    RandSeed = prepared->SeedBefore;
    prepared_ = std::move(prepared);
}

void TFireEffect::Start(float time) {
    Log("FireEffect.start");
    SetEmitterDefaults();
    LastTime = time;
    updated_ = false;
    // The warm-up made at load time is the one this Start would make when the generator stands
    // where it stood then; it is used once, as the first Start after the load.
    std::unique_ptr<TPreparedWarmUp> prepared = std::move(prepared_);
    // The stored result has already been moved out, so one that does not fit is discarded, not
    // kept for a later Start.
    if (prepared && prepared->SeedBefore == RandSeed && prepared->Particles.size() == Particles.size() &&
        HoldsOnlyFireParticles()) {
        for (size_t i = 0; i < Particles.size(); ++i)
            static_cast<TFireParticle&>(*Particles[i]) = prepared->Particles[i];
        // Leaves the generator where a real warm-up would have, so later draws are the same either
        // way.
        RandSeed = prepared->SeedAfter;
        return;
    }
    WarmUp();
}

void TFireEffect::Stop() {}

void TFireEffect::UpdateParticles(float time) {
    if (updated_ && time == updatedAt_) return;
    // Callers set LastTime only after this returns; set earlier, the step would be 0.
    const float dt = time - LastTime;
    for (auto& particle : Particles) particle->Update(dt);
    updated_ = true;
    updatedAt_ = time;
}

void TFireEffect::Advance(float time) {
    UpdateParticles(time);
    LastTime = time;
}

void TFireEffect::Render(float time) {
    // An inactive fire stands still and LastTime stays behind. The long step on its return is cut
    // to kFireMaxTimeStep.
    if (!Active) return;
    const float T = time * 10.0f;
    GL.glEnable(GL_BLEND);
    GL.glDisable(GL_LIGHTING);
    GL.glEnable(GL_DEPTH_TEST);
    GL.glPushMatrix();
    GL.glTranslatef(kPlaceX, kPlaceY, kPlaceZ);
    GL.glTranslatef(Parameters.Items(kXPosition).ValueAt(T), Parameters.Items(kYPosition).ValueAt(T),
                    Parameters.Items(kZPosition).ValueAt(T));
    // Copied before the particles are drawn, since Draw turns its fans by it.
    ViewRotation = {CameraRotation.X, CameraRotation.Y, CameraRotation.Z};
    // Comes after the translations, so place and tracks stay in scene units while a spread of 7
    // shrinks to 0.14.
    GL.glScalef(kParticleScale, kParticleScale, kParticleScale);
    UpdateParticles(time);
    // Clearing keeps the vector's memory for the next frame.
    batch_.clear();
    for (auto& particle : Particles) particle->Draw(batch_);
    DrawParticleBatch(batch_);
    LastTime = time;
    GL.glPopMatrix();
    GL.glEnable(GL_LIGHTING);
    GL.glDisable(GL_DEPTH_TEST);
    GL.glDisable(GL_BLEND);
}
