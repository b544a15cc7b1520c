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
using ::testing::ElementsAre;

namespace {

// Counts what the effect asks of its particles.
class TCountingParticle : public TParticle {
public:
    void Reset() override { ++Resets; }
    void Update(float dt) override {
        ++Updates;
        if (dt != kFireWarmUpStep) ++OtherSteps;
    }
    void Draw() override { ++Draws; }
    int Resets = 0, Updates = 0, OtherSteps = 0, Draws = 0;
};

TFireParticle& First(TFireEffect& fire) { return static_cast<TFireParticle&>(*fire.Particles[0]); }

}  // namespace

TEST(FireRoutines, RandomDrawsStayInTheirRangesAndRotationsTurnTheRightWay) {
    RandSeed = 12345;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const float s = RandomSigned(7);
        EXPECT_TRUE(s >= -7 && s < 7) << s;
        const float b = RandomBetween(10.5f, 2.5f);
        EXPECT_TRUE(b >= 2.5f && b <= 10.5f) << b;
        sawLow |= b < 3.5f;
        sawHigh |= b > 9.5f;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    const float quarter = float(M_PI / 2);
    struct TCase {
        void (*rotate)(TVector4&, float);
        TVector4 in, out;
    };
    const TCase cases[] = {
        {RotateX, {0, 1, 0, 0}, {0, 0, 1, 1}},
        {RotateY, {0, 0, 1, 0}, {1, 0, 0, 1}},
        {RotateZ, {1, 0, 0, 0}, {0, 1, 0, 1}},
    };
    for (const TCase& c : cases) {
        TVector4 v = c.in;
        c.rotate(v, quarter);
        EXPECT_NEAR(v.x, c.out.x, 1e-6);
        EXPECT_NEAR(v.y, c.out.y, 1e-6);
        EXPECT_NEAR(v.z, c.out.z, 1e-6);
        EXPECT_EQ(v.w, 1);
    }
    const TVector4 sum = AddVector(MakeVector(1, 2, 3), ScaleVector(MakeVector(1, 1, 1), 2, 3, 4));
    EXPECT_EQ(sum.x, 3);
    EXPECT_EQ(sum.y, 5);
    EXPECT_EQ(sum.z, 7);
}

TEST(FireParticle, RespawnsWhenLifeReachesExactlyZeroWithoutMoving) {
    TFireEffect fire;
    fire.EmitterPosition = MakeVector(5, 6, 7);
    TFireParticle& p = First(fire);
    p.Life = 0.25f;
    p.LifeTotal = 3;
    p.Offset = MakeVector(100, 100, 100);
    p.Velocity = MakeVector(50, 50, 50);
    p.Update(0.25f);
    EXPECT_EQ(p.Origin.x, 5);
    EXPECT_EQ(p.Origin.z, 7);
    EXPECT_LE(std::fabs(p.Offset.x), 7.0f / 8);
    EXPECT_LE(std::fabs(p.Offset.y), 7.0f / 16);
    EXPECT_LE(std::fabs(p.Offset.z), 7.0f / 8);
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
        p.Offset = MakeVector(1, height, -1);
        p.Velocity = MakeVector(2, 4, 2);
        p.Update(0.1f);
        const float life = 1.9f;
        const float k = 1 - 0.1f * life / 4;
        const float moved = height + 0.4f;
        EXPECT_FLOAT_EQ(p.Velocity.x, 2 * k * k);
        EXPECT_FLOAT_EQ(p.Velocity.y, 4 * std::sqrt(k));
        EXPECT_FLOAT_EQ(p.Size, life / 4 * 7 / 4);
        EXPECT_FLOAT_EQ(p.Offset.y, moved);
        const float pull = moved > 7.0f / 3 ? 1 - p.Velocity.y * 0.1f / 8 : 1;
        EXPECT_FLOAT_EQ(p.Offset.x, 1.2f * pull) << height;
        EXPECT_FLOAT_EQ(p.Offset.z, -0.8f * pull) << height;
    }
    // A step long enough to turn the slow-down factor negative is cut to one second.
    p.Life = 3.9f;
    p.LifeTotal = 4;
    p.Velocity = MakeVector(2, 4, 2);
    p.Update(50);
    EXPECT_TRUE(std::isfinite(p.Velocity.y));
    EXPECT_GE(p.Velocity.y, 0);
    EXPECT_FLOAT_EQ(p.Life, 2.9f);
}

TEST(FireEffect, StartRunsFiveHundredAndOneRoundsWhateverTheTime) {
    for (const float time : {0.0f, 123.5f}) {
        TFireEffect fire;
        ASSERT_EQ(fire.Particles.size(), 300u);
        fire.Particles.clear();
        for (int i = 0; i < 300; ++i) fire.Particles.push_back(std::make_unique<TCountingParticle>());
        fire.Spread = 1;
        const size_t first = Console().Count();
        fire.Start(time);
        EXPECT_EQ(Console().Lines()[first], "FireEffect.start");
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
    TGLRecorder recorder;
    struct TCase {
        float life;  // of a LifeTotal of 4
        const char* centre;
        const char* rim;
    };
    const TCase cases[] = {
        {4, "glColor4f(1, 0.5, 0, 0.3)", "glColor4f(0, 0, 0, 0)"},
        {2, "glColor4f(1, 0.5, 0.375, 0.15)", "glColor4f(0.75, 0.375, 0, 0)"},
        {0, "glColor4f(1, 0.5, 0.75, 0)", "glColor4f(1, 0.5, 0, 0)"},
    };
    for (const TCase& c : cases) {
        p.Life = c.life;
        p.LifeTotal = 4;
        recorder.Clear();
        p.Draw();
        EXPECT_THAT(recorder.CallsNamed("glColor4f"), ElementsAre(c.centre, c.rim));
    }
    const auto& calls = recorder.Calls();
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 4),
                ElementsAre("glPushAttrib(16385)", "glBlendFunc(770, 1)", "glDepthMask(0)", "glBegin(6)"));
    EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()),
                ElementsAre("glEnd()", "glDepthMask(1)", "glPopAttrib()"));
    // No view rotation: the fan lies in the x-y plane through the centre; a quarter turn about x
    // stands it in the x-z plane. The last rim vertex repeats the first.
    for (const float turn : {0.0f, 90.0f}) {
        fire.ViewRotation = {turn, 0, 0};
        recorder.Clear();
        p.Draw();
        const auto vertices = recorder.CallsNamed("glVertex3f");
        ASSERT_EQ(vertices.size(), 7u);
        EXPECT_EQ(Arguments(vertices[0]), (std::vector<double>{1, 3, 3}));
        for (size_t i = 1; i < vertices.size(); ++i) {
            const auto v = Arguments(vertices[i]);
            const double dx = v[0] - 1, dy = v[1] - 3, dz = v[2] - 3;
            EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 4, 1e-4);
            EXPECT_NEAR(turn == 0 ? dz : dy, 0, 1e-5) << vertices[i];
        }
        EXPECT_EQ(vertices[1], vertices[6]);
    }
}

TEST(FireEffect, RenderStepsByTheTimeSinceTheLastFrameAndFacesTheCamera) {
    TFireEffect fire;
    md3fixtures::SetEveryTrack(fire, 0);
    fire.Start(10);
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
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 4),
                ElementsAre("glEnable(3042)", "glDisable(2896)", "glEnable(2929)", "glPushMatrix()"));
    EXPECT_THAT(std::vector<std::string>(calls.end() - 4, calls.end()),
                ElementsAre("glPopMatrix()", "glEnable(2896)", "glDisable(2929)", "glDisable(3042)"));
    CameraRotation = {};
}
