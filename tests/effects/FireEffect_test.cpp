/*
 * Drives the fire from its smallest pieces up to whole frames: the random and rotation helpers,
 * one particle's update and draw, the batch sent to GL, then Start, Render and Advance on the
 * complete effect. A particle takes its emitter position and view rotation from the effect that
 * holds it, so the particle tests set those on the effect and then call the particle directly. The
 * random draws run on the global RandSeed; tests that compare two runs set it first, because one
 * draw more or less would change the respawns that follow. GL calls are caught by a TGLRecorder,
 * created before the drawing it has to see.
 */
#include "effects/FireEffect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "common/Random.h"
#include "effects/CameraEffect.h"
#include "engine/Console.h"
#include "effects/CharacterFireFixtures.h"
#include "support/GLRecorder.h"

using md3fixtures::Arguments;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

namespace {

// Counts what the effect asks of its particles.
class TCountingParticle : public TParticle {
public:
    void Reset() override { ++Resets; }
    void Update(float dt) override {
        ++Updates;
        // The comparison is exact on purpose: a warm-up step that differs from the constant even
        // by rounding is counted as another step.
        if (dt != kFireWarmUpStep) ++OtherSteps;
    }
    void Draw(std::vector<TParticleVertex>&) override { ++Draws; }
    int Resets = 0, Updates = 0, OtherSteps = 0, Draws = 0;
};

// The cast is unchecked, so this may be used only while slot 0 still holds the effect's own
// particle, not a TCountingParticle put in its place. The reference dies with the effect.
TFireParticle& First(TFireEffect& fire) { return static_cast<TFireParticle&>(*fire.Particles[0]); }

// Every particle's state, in order.
std::vector<float> snapshot(const TFireEffect& fire) {
    std::vector<float> values;
    for (const auto& particle : fire.Particles) {
        const auto& p = static_cast<const TFireParticle&>(*particle);
        // The w components are left out. With the four numbers below a particle gives 13 values,
        // and two snapshots are equal only if each of these matches exactly.
        for (const TVector4& v : {p.Origin, p.Offset, p.Velocity}) values.insert(values.end(), {v.x, v.y, v.z});
        values.insert(values.end(), {p.Life, p.LifeTotal, p.Size, p.Spread});
    }
    return values;
}

}  // namespace

TEST(FireRoutines, RandomDrawsStayInTheirRangesAndRotationsTurnTheRightWay) {
    // A fixed seed makes the 2000 draws the same in each run, so a failure can be repeated.
    RandSeed = 12345;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The range is half open: -7 may be drawn, 7 may not.
        const float s = RandomSigned(7);
        EXPECT_TRUE(s >= -7 && s < 7) << s;
        // The larger bound is passed first; the result must lie between the two all the same.
        const float b = RandomBetween(10.5f, 2.5f);
        EXPECT_TRUE(b >= 2.5f && b <= 10.5f) << b;
        // A function returning a constant 5 would pass the range check. Draws below 3.5 and above
        // 9.5 show that both ends of the range from 2.5 to 10.5 are reached.
        sawLow |= b < 3.5f;
        sawHigh |= b > 9.5f;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    const float quarter = float(M_PI / 2);
    struct TCase {
        void (*rotate)(TVector4&, float);
        TVector4 in, out;
    };
    // A positive quarter turn takes y to z about x, z to x about y, and x to y about z. The inputs
    // have w = 0 and the results w = 1, so the rotation has to write w itself.
    const TCase cases[] = {
        {RotateX, {0, 1, 0, 0}, {0, 0, 1, 1}},
        {RotateY, {0, 0, 1, 0}, {1, 0, 0, 1}},
        {RotateZ, {1, 0, 0, 0}, {0, 1, 0, 1}},
    };
    for (const TCase& c : cases) {
        TVector4 v = c.in;
        c.rotate(v, quarter);
        // A float quarter turn has a cosine that is not quite zero, so the coordinates are
        // compared with a tolerance, while w must be exactly 1.
        EXPECT_NEAR(v.x, c.out.x, 1e-6);
        EXPECT_NEAR(v.y, c.out.y, 1e-6);
        EXPECT_NEAR(v.z, c.out.z, 1e-6);
        EXPECT_EQ(v.w, 1);
    }
    // Scaling (1, 1, 1) gives (2, 3, 4); adding (1, 2, 3) gives (3, 5, 7). Three different factors
    // show up a mixed-up axis.
    const TVector4 sum = AddVector(MakeVector(1, 2, 3), ScaleVector(MakeVector(1, 1, 1), 2, 3, 4));
    EXPECT_EQ(sum.x, 3);
    EXPECT_EQ(sum.y, 5);
    EXPECT_EQ(sum.z, 7);
}

TEST(FireParticle, RespawnsWhenLifeReachesExactlyZeroWithoutMoving) {
    TFireEffect fire;
    fire.EmitterPosition = MakeVector(5, 6, 7);
    TFireParticle& p = First(fire);
    // 0.25 is exact in binary, so taking a step of 0.25 from it leaves precisely 0, the boundary
    // at which the particle has to respawn.
    p.Life = 0.25f;
    p.LifeTotal = 3;
    // These values lie far outside what a respawn may give. If the step still moved the particle,
    // or kept its old offset or velocity, the limits below would fail.
    p.Offset = MakeVector(100, 100, 100);
    p.Velocity = MakeVector(50, 50, 50);
    p.Update(0.25f);
    EXPECT_EQ(p.Origin.x, 5);
    EXPECT_EQ(p.Origin.z, 7);
    // With a spread of 7 a new particle starts within 0.875 of the emitter sideways and within
    // 0.4375 in height, half as much.
    EXPECT_LE(std::fabs(p.Offset.x), 7.0f / 8);
    EXPECT_LE(std::fabs(p.Offset.y), 7.0f / 16);
    EXPECT_LE(std::fabs(p.Offset.z), 7.0f / 8);
    // A respawned particle begins with its whole life ahead, and the step that ended the old life
    // is not taken off the new one.
    EXPECT_EQ(p.Life, p.LifeTotal);
    EXPECT_TRUE(p.Life > 2 && p.Life <= 4);
    EXPECT_TRUE(p.Velocity.y >= 2.5f && p.Velocity.y <= 10.5f);
}

TEST(FireParticle, UpdateSlowsShrinksAndPullsInOnlyAboveAThirdOfTheSpread) {
    TFireEffect fire;
    TFireParticle& p = First(fire);
    // Spread 7: the pull starts above 7/3 in height.
    for (const float height : {2.0f, 2.5f}) {
        p.Spread = 7;
        p.Life = 2;
        p.LifeTotal = 4;
        // The step first moves the particle by its old velocity: x goes from 1 to 1.2 and the
        // height rises by 0.4. From height 2 it ends at 2.4, past 7/3, so the pull goes by the
        // height after the move, not before it.
        p.Offset = MakeVector(1, height, -1);
        p.Velocity = MakeVector(2, 4, 2);
        p.Update(0.1f);
        // The slow-down uses the life left after the step, 2 - 0.1 = 1.9. That makes k = 1 - 0.1 x
        // 1.9 / 4 = 0.9525.
        const float life = 1.9f;
        const float k = 1 - 0.1f * life / 4;
        const float moved = height + 0.4f;
        // Sideways speed loses k squared and upward speed only the square root of k, so the flame
        // narrows faster than it stops rising: here 2 becomes about 1.815 and 4 about 3.904.
        EXPECT_FLOAT_EQ(p.Velocity.x, 2 * k * k);
        EXPECT_FLOAT_EQ(p.Velocity.y, 4 * std::sqrt(k));
        EXPECT_FLOAT_EQ(p.Size, life / 4 * 7 / 4);
        EXPECT_FLOAT_EQ(p.Offset.y, moved);
        // The pull uses the upward speed after the slow-down: 1 - 3.904 x 0.1 / 8 is about 0.951,
        // which brings x from 1.2 to about 1.141. It scales x and z alike, towards the axis.
        const float pull = moved > 7.0f / 3 ? 1 - p.Velocity.y * 0.1f / 8 : 1;
        EXPECT_FLOAT_EQ(p.Offset.x, 1.2f * pull) << height;
        EXPECT_FLOAT_EQ(p.Offset.z, -0.8f * pull) << height;
    }
    // A step long enough to turn the slow-down factor negative is cut to one second.
    p.Life = 3.9f;
    p.LifeTotal = 4;
    p.Velocity = MakeVector(2, 4, 2);
    p.Update(50);
    // The square root of a negative factor would be NaN and would spoil the particle's position
    // from then on. With the step cut to 1 s, k is 1 - 2.9 / 4 = 0.275, and the life drops from
    // 3.9 to 2.9.
    EXPECT_TRUE(std::isfinite(p.Velocity.y));
    EXPECT_GE(p.Velocity.y, 0);
    EXPECT_FLOAT_EQ(p.Life, 2.9f);
}

TEST(FireEffect, StartRunsFiveHundredAndOneRoundsWhateverTheTime) {
    for (const float time : {0.0f, 123.5f}) {
        TFireEffect fire;
        ASSERT_EQ(fire.Particles.size(), 300u);
        fire.Particles.clear();
        // The count stays at 300. Start has to work on the particles already in the list; if it
        // made new ones, the casts below would be invalid.
        for (int i = 0; i < 300; ++i) fire.Particles.push_back(std::make_unique<TCountingParticle>());
        // A value other than 7, so that the check below shows Start setting it.
        fire.Spread = 1;
        // The console is shared and may already hold lines, so the index of the next one is
        // remembered before Start writes.
        const size_t first = Console().Count();
        fire.Start(time);
        EXPECT_EQ(Console().Lines()[first], "FireEffect.start");
        // The time is only remembered; the warm-up rounds are the same at 0 and at 123.5.
        EXPECT_EQ(fire.LastTime, time);
        EXPECT_EQ(fire.Spread, 7);
        EXPECT_EQ(fire.FanSegments, 5);
        for (const auto& particle : fire.Particles) {
            const auto& counted = static_cast<const TCountingParticle&>(*particle);
            EXPECT_EQ(counted.Resets, 1);
            EXPECT_EQ(counted.Updates, 501);
            EXPECT_EQ(counted.OtherSteps, 0);
        }
    }
}

TEST(FireParticle, DrawFadesTheCentreAndKeepsTheRimTransparent) {
    TFireEffect fire;
    TFireParticle& p = First(fire);
    p.Origin = MakeVector(1, 2, 3);
    p.Offset = MakeVector(0, 1, 0);
    p.Size = 2;
    struct TCase {
        float life;  // of a LifeTotal of 4
        std::vector<float> centre, rim;
    };
    // With f = life / 4 the centre's blue is 0.75 x (1 - f) and its alpha 0.3 x f, while the rim's
    // red and green are the centre's times 1 - f x f. At life 2, f is 0.5: blue 0.375, alpha 0.15,
    // rim red 0.75.
    const TCase cases[] = {
        {4, {1, 0.5f, 0, 0.3f}, {0, 0, 0, 0}},
        {2, {1, 0.5f, 0.375f, 0.15f}, {0.75f, 0.375f, 0, 0}},
        {0, {1, 0.5f, 0.75f, 0}, {1, 0.5f, 0, 0}},
    };
    auto colour = [](const TParticleVertex& v) { return std::vector<float>(v.Colour, v.Colour + 4); };
    for (const TCase& c : cases) {
        p.Life = c.life;
        p.LifeTotal = 4;
        std::vector<TParticleVertex> batch;
        p.Draw(batch);
        // Five triangles of the fan: centre, one spoke, the next.
        ASSERT_EQ(batch.size(), 15u);
        for (size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(colour(batch[i]), i % 3 == 0 ? c.centre : c.rim) << i;
    }
    // No view rotation: the fan lies in the x-y plane through the centre; a quarter turn about x
    // stands it in the x-z plane. The last rim vertex repeats the first.
    for (const float turn : {0.0f, 90.0f}) {
        // Angles are in degrees, and the change on the effect reaches the particle at its next
        // Draw.
        fire.ViewRotation = {turn, 0, 0};
        std::vector<TParticleVertex> batch;
        p.Draw(batch);
        ASSERT_EQ(batch.size(), 15u);
        auto position = [](const TParticleVertex& v) { return std::vector<double>(v.Position, v.Position + 3); };
        for (size_t i = 0; i < batch.size(); ++i) {
            const auto v = position(batch[i]);
            if (i % 3 == 0) {
                // The centre is Origin plus Offset: (1, 2, 3) + (0, 1, 0).
                EXPECT_EQ(v, (std::vector<double>{1, 3, 3}));
                continue;
            }
            const double dx = v[0] - 1, dy = v[1] - 3, dz = v[2] - 3;
            // Size is the radius of the fan: 2 squared is 4.
            EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 4, 1e-4);
            EXPECT_NEAR(turn == 0 ? dz : dy, 0, 1e-5) << i;
        }
        // Each triangle starts at the spoke the one before ended on, and the fan closes (up to the
        // rounding of a full turn's sine and cosine).
        for (size_t t = 1; t < 5; ++t) EXPECT_EQ(position(batch[t * 3 + 1]), position(batch[t * 3 - 1])) << t;
        EXPECT_THAT(position(batch[14]), Pointwise(DoubleNear(1e-5), position(batch[1])));
    }
}

TEST(FireParticle, BatchIsDrawnAdditivelyInOneCallAndRestoresTheState) {
    std::vector<TParticleVertex> batch = {{{1, 0.5f, 0, 0.3f}, {1, 2, 3}}, {{0, 0, 0, 0}, {4, 5, 6}},
                                          {{0.25f, 0, 0, 0}, {7, 8, 9}}};
    TGLRecorder recorder;
    // An empty batch must return before touching any state, so not even the attribute push is
    // recorded.
    DrawParticleBatch({});
    EXPECT_TRUE(recorder.Calls().empty());
    DrawParticleBatch(batch);
    const auto& calls = recorder.Calls();
    // The iterator ranges below reach 3 calls in from the front and 4 from the back, so a shorter
    // list has to stop the test here.
    ASSERT_GE(calls.size(), 9u);
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 3),
                ElementsAre("glPushAttrib(16385)", "glBlendFunc(770, 1)", "glDepthMask(0)"));
    // One draw covers all three vertices, however many particles they came from.
    EXPECT_THAT(recorder.CallsNamed("glDrawArrays"), ElementsAre("glDrawArrays(4, 0, 3)"));
    EXPECT_THAT(recorder.CallsNamed("glColor4f"),
                ElementsAre("glColor4f(1, 0.5, 0, 0.3)", "glColor4f(0, 0, 0, 0)", "glColor4f(0.25, 0, 0, 0)"));
    EXPECT_THAT(recorder.CallsNamed("glVertex3f"),
                ElementsAre("glVertex3f(1, 2, 3)", "glVertex3f(4, 5, 6)", "glVertex3f(7, 8, 9)"));
    // The depth mask is switched back by a call of its own, before the pop brings back the pushed
    // state.
    EXPECT_THAT(std::vector<std::string>(calls.end() - 4, calls.end()),
                ElementsAre("glDisableClientState(32886)", "glDisableClientState(32884)", "glDepthMask(1)",
                            "glPopAttrib()"));
}

TEST(FireEffect, PreparedWarmUpGivesTheStateStartWouldMake) {
    RandSeed = 4242;
    TFireEffect plain;
    TFireEffect prepared;
    // Taken after both effects are built, so that each of them can be started from the same seed.
    const uint32_t loadSeed = RandSeed;
    // The warm-up runs with a spread of 7. Starting from 3 shows whether preparing puts the old
    // value back.
    prepared.Spread = 3;
    const auto before = snapshot(prepared);
    prepared.PrepareWarmUp();
    // Preparing changes nothing that can be seen.
    EXPECT_EQ(RandSeed, loadSeed);
    EXPECT_EQ(snapshot(prepared), before);
    EXPECT_EQ(prepared.Spread, 3);
    plain.Start(5);
    // A prepared Start may skip the work but must leave the seed where 501 real rounds leave it,
    // or later respawns would differ.
    const uint32_t seedAfterStart = RandSeed;
    RandSeed = loadSeed;
    prepared.Start(5);
    EXPECT_EQ(RandSeed, seedAfterStart);
    EXPECT_EQ(snapshot(prepared), snapshot(plain));
    EXPECT_EQ(prepared.Spread, 7);
    // From another seed, or a second time, Start warms up itself and still agrees.
    for (const uint32_t seed : {loadSeed + 1, loadSeed}) {
        // Start moves the seed on, so it is set again before each of the two effects.
        RandSeed = seed;
        plain.Start(5);
        RandSeed = seed;
        prepared.Start(5);
        EXPECT_EQ(snapshot(prepared), snapshot(plain)) << seed;
    }
}

TEST(FireEffect, RenderStepsByTheTimeSinceTheLastFrameAndFacesTheCamera) {
    TFireEffect fire;
    md3fixtures::SetEveryTrack(fire, 0);
    fire.Start(10);
    // Swapped after Start, so the counts below hold the one rendered frame and no warm-up rounds.
    fire.Particles.clear();
    fire.Particles.push_back(std::make_unique<TCountingParticle>());
    fire.Active = true;
    CameraRotation = {10, 20, 30};
    TGLRecorder recorder;
    fire.Render(10.5f);
    EXPECT_EQ(fire.LastTime, 10.5f);
    EXPECT_EQ(fire.ViewRotation.Y, 20);
    const auto& counted = static_cast<const TCountingParticle&>(*fire.Particles[0]);
    EXPECT_EQ(counted.Updates, 1);
    EXPECT_EQ(counted.Draws, 1);
    EXPECT_THAT(recorder.CallsNamed("glScalef"), ElementsAre("glScalef(0.02, 0.02, 0.02)"));
    const auto& calls = recorder.Calls();
    // The three switches set before the matrix push are each flipped back after the pop, so they
    // do not leak into the next effect drawn.
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 4),
                ElementsAre("glEnable(3042)", "glDisable(2896)", "glEnable(2929)", "glPushMatrix()"));
    EXPECT_THAT(std::vector<std::string>(calls.end() - 4, calls.end()),
                ElementsAre("glPopMatrix()", "glEnable(2896)", "glDisable(2929)", "glDisable(3042)"));
    // The camera is global; left turned, it would change what later tests draw.
    CameraRotation = {};
}

// An export's run-up moves the fire on without drawing it: the frame drawn after that run-up must be
// the frame drawn after drawing every one before it (particles, their random respawns, the calls).
TEST(FireEffect, AdvancingInPlaceOfDrawingLeavesTheSameFire) {
    struct TResult {
        std::vector<float> Particles;
        uint32_t Seed;
        std::vector<std::string> Calls;
    };
    // Runs a fire from the same seed through the given number of frames, drawn or only advanced,
    // and returns what the frame at 48 s leaves behind.
    auto lastFrame = [](int framesBefore, bool drawThem) {
        RandSeed = 777;
        TFireEffect fire;
        md3fixtures::SetEveryTrack(fire, 0);
        fire.Start(45);
        fire.Active = true;
        TGLRecorder recorder;
        for (int i = 1; i <= framesBefore; ++i) {
            // Sixtieths of a second from 45 on: 150 frames end at 47.5, and the final Render
            // covers the remaining half second.
            const float time = 45 + float(i) / 60;
            drawThem ? fire.Render(time) : fire.Advance(time);
        }
        // Drops the calls of the earlier frames, which an advanced run does not make, so that just
        // the last frame is compared.
        recorder.Clear();
        fire.Render(48);
        return TResult{snapshot(fire), RandSeed, recorder.Calls()};
    };
    const TResult drawn = lastFrame(150, true);
    const TResult advanced = lastFrame(150, false);
    EXPECT_EQ(advanced.Particles, drawn.Particles);
    // Equal seeds mean that both ways drew the same random numbers, so the respawns of later
    // frames agree too.
    EXPECT_EQ(advanced.Seed, drawn.Seed);
    EXPECT_EQ(advanced.Calls, drawn.Calls);
    // The frames before matter: without them the fire at 48 s is another one.
    EXPECT_NE(lastFrame(0, true).Particles, drawn.Particles);
}

// Edit mode draws a paused frame again and again: each time it must be the same picture, though a
// step of 0 s still sets the size of a particle respawned in the frame before.
TEST(FireEffect, AFrameDrawnAgainAtItsTimeIsTheSameFrame) {
    RandSeed = 777;
    TFireEffect fire;
    md3fixtures::SetEveryTrack(fire, 0);
    fire.Start(45);
    fire.Active = true;
    TGLRecorder recorder;
    for (int i = 1; i <= 150; ++i) fire.Render(45 + float(i) / 60);
    recorder.Clear();
    fire.Render(48);
    const std::vector<std::string> first = recorder.Calls();
    const std::vector<float> particles = snapshot(fire);
    const uint32_t seed = RandSeed;
    // The second repeat catches a change that the first one makes but does not yet show.
    for (int again = 0; again < 2; ++again) {
        recorder.Clear();
        fire.Render(48);
        EXPECT_EQ(recorder.Calls(), first) << again;
        EXPECT_EQ(snapshot(fire), particles) << again;
        EXPECT_EQ(RandSeed, seed) << again;
    }
    // The next frame moves on as usual.
    recorder.Clear();
    // Guards the other side: recognising a repeated time must not freeze the fire.
    fire.Render(48 + 1.0f / 60);
    EXPECT_NE(recorder.Calls(), first);
}
