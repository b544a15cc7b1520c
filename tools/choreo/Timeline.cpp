// The timeline: what happens when, in seconds of demo time, world units and degrees. The music
// runs at 125 beats per minute, so cuts, text plates and flashes fall on 1.92-second bars.
#include <cmath>

#include "Choreography.h"
#include <stdexcept>

#include "production/Production.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = 180.0f / kPi;

// The production's effects in drawing order, taken one by one as the sections below plan them:
// each plan is for the next effect of the table, which must be of the kind the plan is for.
class TTableCursor {
public:
    const TProductionEffect& Next(TEffectKind kind) {
        const std::vector<TProductionEffect>& effects = ProductionEffects();
        if (next_ >= effects.size())
            throw std::runtime_error(std::string("the choreography plans a ") + EffectKindName(kind) +
                                     " past the production's last effect");
        const TProductionEffect& effect = effects[next_];
        if (effect.Kind != kind)
            throw std::runtime_error("the choreography plans a " + std::string(EffectKindName(kind)) + " where the production has " +
                                     effect.Name + ", a " + EffectKindName(effect.Kind));
        ++next_;
        return effect;
    }
    bool AtEnd() const { return next_ == ProductionEffects().size(); }

private:
    size_t next_ = 0;
};

struct TPoint {
    float X, Y, Z;
};

float Bar(float sectionStart, float bars) { return sectionStart + bars * kBarSeconds; }

// Frame counts of the character models as the content generator writes them (the file's last
// frame is never shown, so the usable count is one less).
constexpr float kFigureFrames = 40;   // sc1-skool, sc1-vy, sc1-dicker, sc4-skool, the hanging flag
constexpr float kLoopFrames = 30;     // sc2-vy, skool-loop, the waving flag
constexpr float kLoopModelFactor = kLoopModelPassCount;  // the loop model's frames, 50 passes

// A camera key looking from eye at target. The view turns the world by X (pitch) after Y (yaw),
// after moving it by minus the eye: yaw = atan2(dx, -dz), pitch = -atan2(dy, horizontal distance).
// Yaw is unwrapped against the previous key so the camera never spins the long way round.
void LookAt(TEffectPlan& camera, float seconds, TPoint eye, TPoint target) {
    const float dx = target.X - eye.X, dy = target.Y - eye.Y, dz = target.Z - eye.Z;
    float yaw = std::atan2(dx, -dz) * kDegrees;
    const float pitch = -std::atan2(dy, std::hypot(dx, dz)) * kDegrees;
    const auto& yawKeys = camera.Track("Y-Rotation").Keys;
    if (!yawKeys.empty()) {
        while (yaw - yawKeys.back().Value > 180) yaw -= 360;
        while (yaw - yawKeys.back().Value < -180) yaw += 360;
    }
    camera.Key("X-Position", seconds, -eye.X).Key("Y-Position", seconds, -eye.Y).Key("Z-Position", seconds, -eye.Z);
    camera.Key("X-Rotation", seconds, pitch).Key("Y-Rotation", seconds, yaw).Key("Z-Rotation", seconds, 0);
}

TEffectPlan Camera(TTableCursor& rows, float start, float end) {
    TEffectPlan camera(rows.Next(TEffectKind::Camera), start, end);
    for (const char* track : {"X-Position", "Y-Position", "Z-Position", "X-Rotation", "Y-Rotation", "Z-Rotation"})
        camera.Smooth(track);
    return camera;
}

// The yaw a camera looks along from eye to target, for objects that turn to face it.
float YawTowards(TPoint eye, TPoint target) { return std::atan2(target.X - eye.X, -(target.Z - eye.Z)) * kDegrees; }

TEffectPlan Scene(TTableCursor& rows, float start, float end, TPoint light) {
    TEffectPlan scene(rows.Next(TEffectKind::Scenery), start, end);
    scene.Hold("Scale", 1).Hold("Light-X", light.X).Hold("Light-Y", light.Y).Hold("Light-Z", light.Z);
    return scene;
}

// Overlays sit 0.05 units in front of the eye, where the view is 0.0414 high and 0.0704 wide: a
// square plate of scale 2 spans the height, and a fader of 3.8 x 2.3 covers the whole view.
constexpr float kOverlayDepth = -0.05f;

// A text plate fading in over fadeIn and out over fadeOut, shown between from and to.
TEffectPlan TextPlate(TTableCursor& rows, float from, float to, float scale, float y = 0, float fade = 0.3f) {
    TEffectPlan plate(rows.Next(TEffectKind::Picture), from, to);
    plate.Hold("Z-Position", kOverlayDepth).Hold("Y-Position", y);
    plate.Key("X-Scale", from, scale * 0.9f).Key("X-Scale", to, scale * 1.1f);
    plate.Key("Y-Scale", from, scale * 0.9f).Key("Y-Scale", to, scale * 1.1f);
    plate.Key("Light", from, 0).Key("Light", from + fade, 1).Key("Light", to - fade, 1).Key("Light", to, 0);
    return plate;
}

// The film look over a whole scene: dark corners, dust and scratches.
TEffectPlan Filter(TTableCursor& rows, float start, float end, float strength) {
    TEffectPlan filter(rows.Next(TEffectKind::Picture), start, end);
    filter.Hold("Z-Position", kOverlayDepth).Hold("X-Scale", 3.8f).Hold("Y-Scale", 2.3f).Hold("Light", strength);
    return filter;
}

// Darkens from the edges at the start and the end of a scene.
TEffectPlan Fader(TTableCursor& rows, float start, float end, float fadeIn, float fadeOut) {
    TEffectPlan fader(rows.Next(TEffectKind::Picture), start, end);
    fader.Hold("Z-Position", kOverlayDepth).Hold("X-Scale", 3.8f).Hold("Y-Scale", 2.3f);
    fader.Key("Light", start, 1).Key("Light", start + fadeIn, 0).Key("Light", end - fadeOut, 0).Key("Light", end, 1);
    return fader;
}

// A character placed by the scene script; frames play as a saw-tooth of `frames` frames at `fps`.
TEffectPlan Figure(TTableCursor& rows, float start, float end, float frameRange, float frames, float fps) {
    TEffectPlan figure(rows.Next(TEffectKind::Character), start, end, frameRange);
    const float cycle = frames / fps;
    for (float t = start; t < end; t += cycle) {
        figure.Key("Frame", t, 0);
        const float next = t + cycle;
        if (next <= end) {
            figure.Key("Frame", next, frames);
        } else {
            figure.Key("Frame", end, frames * (end - t) / cycle);
        }
    }
    return figure;
}

// A walking loop model: the frame value climbs steadily; the effect wraps it round its 30 frames.
TEffectPlan Walker(TTableCursor& rows, float start, float end, float fps) {
    TEffectPlan walker(rows.Next(TEffectKind::Character), start, end, kLoopFrames * kLoopModelFactor);
    walker.Key("Frame", start, 0).Key("Frame", end, std::fmin(fps * (end - start), kLoopFrames * kLoopModelFactor));
    return walker;
}

// A newspaper spinning in from the distance until its front page fills the view of a camera at
// eye looking horizontally along yaw. The page faces +z; turning it by -yaw faces the camera.
TEffectPlan Newspaper(TTableCursor& rows, float start, float end, TPoint eye, float yaw) {
    TEffectPlan paper(rows.Next(TEffectKind::MotionBlur), start, end);
    const float rad = yaw / kDegrees;
    const TPoint forward{std::sin(rad), 0, -std::cos(rad)};
    const auto at = [&](float distance) {
        return TPoint{eye.X + forward.X * distance, eye.Y + forward.Y * distance, eye.Z + forward.Z * distance};
    };
    const float arrive = end - 1.0f;
    for (const auto& [t, distance] : {std::pair{start, 3.5f}, std::pair{arrive, 0.42f}, std::pair{end, 0.36f}}) {
        const TPoint p = at(distance);
        paper.Key("X-Position", t, p.X).Key("Y-Position", t, p.Y).Key("Z-Position", t, p.Z);
    }
    paper.Hold("X-Rotation", 0).Hold("Y-Rotation", -yaw);
    // The scene script tilts the page by -10 degrees; the spin ends where the tilt is undone.
    paper.Key("Z-Rotation", start, 1080).Key("Z-Rotation", arrive, 10).Key("Z-Rotation", end, 10);
    paper.Key("Scale", start, 0.0004f).Key("Scale", arrive, 0.001f).Key("Scale", end, 0.001f);
    paper.Key("Frames", start, 12).Key("Frames", arrive, 4).Key("Frames", end, 0);
    paper.Hold("Intensity", 0.7f).Hold("Delay per Frame", 1);
    for (const char* track : {"X-Position", "Y-Position", "Z-Position"}) paper.Smooth(track);
    return paper;
}

// Shots flashing: "On" alternates every `step` seconds in bursts.
TEffectPlan Shots(TTableCursor& rows, float start, float end, float firstBurst, float burstLength, float pause,
                  float step) {
    TEffectPlan shot(rows.Next(TEffectKind::Shot), start, end);
    shot.Key("On", start, 0);
    const int toggles = int(std::lround(burstLength / step));
    for (float burst = firstBurst; burst + burstLength <= end; burst += burstLength + pause) {
        for (int i = 0; i < toggles; ++i) {
            const float value = i % 2 == 0 ? 1.0f : 0.0f, t = burst + float(i) * step;
            shot.Key("On", t, value).Key("On", t + step * 0.5f, value);
        }
        shot.Key("On", burst + float(toggles) * step, 0);
    }
    shot.Key("X-Position", start, 0).Key("X-Position", end, 0.0005f);
    return shot;
}

// --- The sections ------------------------------------------------------------------------------

void Logo(TTableCursor& rows, std::vector<TEffectPlan>& out) {
    // No camera yet: the logo is placed in eye space, four units ahead.
    TEffectPlan logo(rows.Next(TEffectKind::MotionBlur), kLogoStart, kScene1Start);
    const float settle = Bar(kLogoStart, 2), leave = Bar(kLogoStart, 9);
    logo.Key("Z-Position", 0, -4).Key("Z-Position", settle, -4).Key("Z-Position", leave, -3.6f)
        .Key("Z-Position", kScene1Start, 3.9f);
    logo.Key("Y-Position", 0, 1.5f).Key("Y-Position", settle, 0.2f).Key("Y-Position", leave, 0.2f)
        .Key("Y-Position", kScene1Start, 0);
    logo.Key("Scale", 0, 0).Key("Scale", settle, 0.00085f).Key("Scale", leave, 0.0009f)
        .Key("Scale", kScene1Start, 0.0009f);
    logo.Key("Y-Rotation", 0, 1440).Key("Y-Rotation", settle, 0).Key("Y-Rotation", Bar(kLogoStart, 5), 12)
        .Key("Y-Rotation", leave, -12).Key("Y-Rotation", kScene1Start, 0);
    logo.Key("X-Rotation", 0, -60).Key("X-Rotation", settle, 0).Key("X-Rotation", kScene1Start, 0);
    logo.Key("Frames", 0, 30).Key("Frames", settle, 8).Key("Frames", leave, 8).Key("Frames", kScene1Start, 40);
    logo.Hold("Intensity", 0.6f).Hold("Delay per Frame", 1);
    for (const char* track : {"Y-Position", "Z-Position", "Y-Rotation", "X-Rotation", "Scale"}) logo.Smooth(track);
    out.push_back(logo);
}

// Scene 1, the beach in July 1999: three friends by the water, an explosion and a fire on the
// dunes, and the newspaper of the day.
struct TScene1Shots {
    TPoint NewspaperEye;
    float NewspaperYaw;
};

TScene1Shots Scene1(TTableCursor& rows, std::vector<TEffectPlan>& out) {
    const float s = kScene1Start, e = kScene2Start;
    const TPoint friends{-1.81f, -0.7f, 0.72f};  // three figures 0.175 units tall
    const float cut1 = Bar(s, 6), cut2 = Bar(s, 11);

    TEffectPlan cam1 = Camera(rows, s, cut1);  // along the beach towards the friends
    LookAt(cam1, s, {1.5f, -0.3f, 2.8f}, {-1.2f, -0.65f, 0.5f});
    LookAt(cam1, Bar(s, 3), {0.0f, -0.5f, 1.9f}, friends);
    LookAt(cam1, cut1, {-1.3f, -0.6f, 1.35f}, friends);
    TEffectPlan cam2 = Camera(rows, cut1, cut2);  // round the friends, out to sea behind
    LookAt(cam2, cut1, {-2.5f, -0.6f, 0.4f}, friends);
    LookAt(cam2, Bar(s, 8.5f), {-2.45f, -0.58f, 1.15f}, friends);
    LookAt(cam2, cut2, {-1.95f, -0.55f, 1.45f}, friends);
    // From the water past the friends, then up the beach to the dunes where the blast goes up
    // (close enough for the fog to let it through).
    TEffectPlan cam3 = Camera(rows, cut2, e);
    const TPoint wide{0.3f, -0.45f, 0.4f};
    const TPoint dunes{1.83f, -0.15f, -2.32f};
    LookAt(cam3, cut2, {-2.2f, -0.55f, 1.9f}, {-1.5f, -0.65f, 0.0f});
    LookAt(cam3, Bar(s, 12.5f), wide, dunes);
    const float paperYaw = YawTowards(wide, dunes);
    LookAt(cam3, Bar(s, 16), wide, dunes);
    // Cameras turn off at the exact bar; keys a hair past the window end are harmless.
    out.push_back(cam1);
    out.push_back(cam2);
    out.push_back(cam3);

    out.push_back(Scene(rows, s, e, {0.35f, 0.8f, 0.5f}));
    TEffectPlan water(rows.Next(TEffectKind::Water), s, e);
    water.Key("Wasser-X", s, 0).Key("Wasser-X", e, 0.6f).Key("Wasser-Y", s, 0).Key("Wasser-Y", e, -0.3f);
    out.push_back(water);
    TEffectPlan water2(rows.Next(TEffectKind::Water), s, e);
    water2.Key("Wasser-X", s, 0).Key("Wasser-X", e, -0.4f).Key("Wasser-Y", s, 0).Key("Wasser-Y", e, 0.5f);
    out.push_back(water2);

    out.push_back(Figure(rows, s, e, kFigureFrames, kFigureFrames, 12));
    out.push_back(Figure(rows, s, e, kFigureFrames, kFigureFrames, 10));
    out.push_back(Figure(rows, s, e, kFigureFrames, kFigureFrames, 14));

    // The blast goes up on the dunes on a bar, and the fire burns on afterwards.
    const float blast = Bar(s, 13);
    const TProductionEffect& blastEffect = rows.Next(TEffectKind::FlipBook);
    const float lastPicture = float(blastEffect.FlipBookFrameCount - 1);
    TEffectPlan explosion(blastEffect, blast, blast + 3.0f, lastPicture);
    explosion.Key("Frame", blast, 0).Key("Frame", blast + 3.0f, lastPicture);
    explosion.Hold("Y-Position", 0.35f).Hold("X-Scale", 3.5f).Hold("Y-Scale", 3.5f);
    explosion.Hold("Y-Rotation", -paperYaw);
    out.push_back(explosion);
    TEffectPlan fireEffect(rows.Next(TEffectKind::Fire), blast + 0.6f, e);
    fireEffect.Hold("Y-Position", 0.02f);
    out.push_back(fireEffect);

    out.push_back(TextPlate(rows, Bar(kLogoStart, 5), Bar(kLogoStart, 8), 1.3f, -0.012f, 0.5f));
    out.push_back(Filter(rows, s, e, 0.55f));
    out.push_back(Fader(rows, s, e, 1.5f, 0.8f));
    out.push_back(Newspaper(rows, Bar(s, 14), e, wide, paperYaw));
    out.push_back(TextPlate(rows, Bar(s, 1), Bar(s, 4), 2.2f));
    return {wide, paperYaw};
}

// Scene 2, the country behind the bunker line in 2000: two walkers, the bunkers and the machine
// gun firing.
void Scene2(TTableCursor& rows, std::vector<TEffectPlan>& out) {
    const float s = kScene2Start, e = kScene3Start;
    const float cut1 = Bar(s, 5), cut2 = Bar(s, 11);
    const TPoint walkers{0.0f, -0.28f, 0.0f};  // two figures 0.44 units tall

    TEffectPlan cam1 = Camera(rows, s, cut1);  // closing in on the walkers from behind
    LookAt(cam1, s, {2.5f, 0.3f, -1.2f}, walkers);
    LookAt(cam1, cut1, {1.2f, -0.1f, -0.6f}, walkers);
    TEffectPlan cam2 = Camera(rows, cut1, cut2);  // their faces, the bunkers behind them
    LookAt(cam2, cut1, {0.2f, -0.1f, 1.6f}, {0.0f, -0.3f, -2.2f});
    LookAt(cam2, cut2, {-0.7f, 0.0f, 1.2f}, {0.3f, -0.3f, -2.2f});
    TEffectPlan cam3 = Camera(rows, cut2, e);  // along the line of fire
    const TPoint eye3{3.4f, 0.35f, 1.5f};
    LookAt(cam3, cut2, eye3, {0.0f, -0.35f, -1.2f});
    LookAt(cam3, Bar(s, 13.5f), {3.0f, 0.1f, 1.0f}, {-0.4f, -0.3f, -1.5f});
    const TPoint paperEye{2.6f, 0.0f, 0.8f};
    const TPoint paperTarget{-0.4f, 0.0f, -1.5f};
    LookAt(cam3, Bar(s, 14.5f), paperEye, paperTarget);
    LookAt(cam3, e, paperEye, paperTarget);
    out.push_back(cam1);
    out.push_back(cam2);
    out.push_back(cam3);

    out.push_back(Scene(rows, s, e, {-0.3f, 0.75f, 0.6f}));
    // The walkers' models face +z once stood upright; they keep walking on the spot in the middle
    // of the flattened ground, turned a little towards each other.
    // Only "skool-loop.md3" spreads its frames over 50 turns; the runner plays its 30 as a saw-tooth.
    TEffectPlan vy = Figure(rows, s, e, kLoopFrames, kLoopFrames, 18);
    vy.Key("X-Position", s, -0.25f).Key("X-Position", e, -0.25f).Hold("Z-Rotation", 10);
    out.push_back(vy);
    TEffectPlan skool = Walker(rows, s, e, 15);
    skool.Key("X-Position", s, 0.25f).Key("X-Position", e, 0.25f).Hold("Z-Rotation", -10);
    out.push_back(skool);

    out.push_back(Shots(rows, s, e, Bar(s, 6), 1.92f, 1.92f, 0.24f));
    out.push_back(Shots(rows, s, e, Bar(s, 7), 1.92f, 1.92f, 0.24f));
    out.push_back(Shots(rows, s, e, Bar(s, 6.5f), 0.96f, 0.96f, 0.12f));

    out.push_back(Filter(rows, s, e, 0.6f));
    out.push_back(Fader(rows, s, e, 1.5f, 0.8f));
    out.push_back(Newspaper(rows, Bar(s, 14), e, paperEye, YawTowards(paperEye, paperTarget)));
    out.push_back(TextPlate(rows, Bar(s, 1), Bar(s, 4), 2.2f));
}

// Scene 3, the town square in 2002: a walker crossing, the jet passing low over the roofs, and
// the words of the song.
void Scene3(TTableCursor& rows, std::vector<TEffectPlan>& out) {
    const float s = kScene3Start, e = kGreetingsStart;
    const float cut = Bar(s, 8);
    // The walker (0.35 units tall) crosses from x 2.58 to 0.38 along z -0.05.
    const auto walkerAt = [&](float t) { return TPoint{2.58f - 2.2f * (t - s) / (e - s), 0.57f, -0.05f}; };

    TEffectPlan cam1 = Camera(rows, s, cut);  // across the square to the walker
    LookAt(cam1, s, {4.8f, 1.6f, 3.6f}, {1.5f, 0.9f, 1.0f});
    LookAt(cam1, Bar(s, 4), {3.4f, 0.8f, 1.4f}, walkerAt(Bar(s, 4)));
    LookAt(cam1, cut, {2.2f, 0.7f, 1.0f}, walkerAt(cut));
    TEffectPlan cam2 = Camera(rows, cut, e);  // looking up as the jet crosses
    const TPoint eye2{1.2f, 0.7f, 1.8f};
    LookAt(cam2, cut, eye2, {1.0f, 2.2f, -1.4f});
    LookAt(cam2, Bar(s, 12), {1.0f, 0.75f, 2.3f}, {1.6f, 1.9f, -1.2f});
    const TPoint paperTarget{1.4f, 0.75f, -1.0f};
    LookAt(cam2, Bar(s, 14), eye2, paperTarget);
    LookAt(cam2, e, eye2, paperTarget);
    out.push_back(cam1);
    out.push_back(cam2);

    out.push_back(Scene(rows, s, e, {0.5f, 0.7f, 0.3f}));
    TEffectPlan walking = Walker(rows, s, e, 15);
    // Upright models face +z; turned by -90 degrees about their own up axis they face -x and
    // walk along the south side of the square.
    walking.Key("X-Position", s, 0.9f).Key("X-Position", e, -1.3f).Hold("Z-Rotation", -90);
    out.push_back(walking);

    // The jet: hull along +z, turned 90 degrees to fly along +x over the square.
    const float jetIn = Bar(s, 8.5f), jetOut = Bar(s, 12);
    TEffectPlan jet(rows.Next(TEffectKind::Jet), jetIn, jetOut);
    jet.Key("X-Position", jetIn, -9).Key("X-Position", jetOut, 11);
    jet.Key("Y-Position", jetIn, 2.6f).Key("Y-Position", jetOut, 3.4f);
    jet.Key("Z-Position", jetIn, -0.6f).Key("Z-Position", jetOut, -1.2f);
    jet.Hold("Y-Rotation", 90).Key("Z-Rotation", jetIn, 8).Key("Z-Rotation", jetOut, -4).Hold("Scale", 1.2f);
    jet.Key("Furzeldurz", jetIn, 0).Key("Furzeldurz", jetOut, 30000);
    out.push_back(jet);

    out.push_back(Filter(rows, s, e, 0.5f));
    out.push_back(Fader(rows, s, e, 1.5f, 0.8f));
    out.push_back(Newspaper(rows, Bar(s, 14), e, eye2, YawTowards(eye2, paperTarget)));
    out.push_back(TextPlate(rows, Bar(s, 1), Bar(s, 4), 2.2f));
    // The words, one a bar, while the camera watches the square.
    for (int i = 0; i < 6; ++i) {
        const float from = Bar(s, 4 + float(i) * 0.5f + (i >= 3 ? 6.5f : 0));
        out.push_back(TextPlate(rows, from, from + kBarSeconds * 0.5f, 2.0f, i % 2 ? -0.006f : 0.006f, 0.12f));
    }
}

// The greetings: a muddy backdrop with smears moving over it, the 19 names, then five words.
void Greetings(TTableCursor& rows, std::vector<TEffectPlan>& out) {
    const float s = kGreetingsStart, e = kScene4Start;
    TEffectPlan backdrop(rows.Next(TEffectKind::Picture), s, e);
    backdrop.Hold("Z-Position", kOverlayDepth).Hold("X-Scale", 3.8f).Hold("Y-Scale", 2.3f);
    backdrop.Key("Light", s, 0).Key("Light", s + 1.0f, 1).Key("Light", e - 1.0f, 1).Key("Light", e, 0);
    out.push_back(backdrop);
    for (int i = 0; i < 3; ++i) {
        TEffectPlan smear(rows.Next(TEffectKind::Picture), s, e);
        const float drift = i % 2 ? 1.0f : -1.0f;
        smear.Hold("Z-Position", kOverlayDepth).Hold("X-Scale", 4.4f).Hold("Y-Scale", 4.4f);
        smear.Key("X-Position", s, -0.006f * drift).Key("X-Position", e, 0.006f * drift);
        smear.Key("Z-Rotation", s, float(i) * 40).Key("Z-Rotation", e, float(i) * 40 + 25 * drift);
        smear.Key("Light", s, 0).Key("Light", s + 1.92f, 0.8f).Key("Light", e - 1.0f, 0.8f).Key("Light", e, 0);
        out.push_back(smear);
    }
    // Two names a bar from the second bar on.
    for (size_t i = 0; i < BuiltInProduction().Greetings.size(); ++i) {
        const float from = Bar(s, 1 + float(i) * 0.5f);
        TEffectPlan name = TextPlate(rows, from, from + kBarSeconds * 0.5f, 2.0f, 0, 0.15f);
        name.Key("Z-Rotation", from, i % 2 ? 6.0f : -6.0f).Key("Z-Rotation", from + kBarSeconds * 0.5f, 0);
        out.push_back(name);
    }
    for (int i = 0; i < 5; ++i) {
        const float from = Bar(s, 11 + float(i));
        out.push_back(TextPlate(rows, from, from + kBarSeconds, 2.4f, 0, 0.25f));
    }
}

// Scene 4, the square at the festival: one friend crosses to the flagpole, the other lets the
// flag down from the balcony; the end scroller rolls over the square until the music ends.
void Scene4(TTableCursor& rows, std::vector<TEffectPlan>& out) {
    const float s = kScene4Start, e = kDemoEndSeconds;
    const float cut = Bar(s, 8);
    const TPoint balcony{2.15f, 1.05f, 5.1f};

    TEffectPlan cam1 = Camera(rows, s, cut);  // the walker, then up to the balcony
    LookAt(cam1, s, {1.0f, 0.75f, -1.2f}, {1.7f, 0.6f, 1.2f});
    // Past the flagpole (x 1.5, z 2.3) on its right, so it never fills the view.
    LookAt(cam1, Bar(s, 4), {2.6f, 0.8f, 0.4f}, {2.0f, 0.8f, 3.4f});
    LookAt(cam1, cut, {1.9f, 0.95f, 3.6f}, balcony);
    TEffectPlan cam2 = Camera(rows, cut, e);  // round the square under the scroller
    LookAt(cam2, cut, {3.4f, 1.1f, 3.2f}, balcony);
    LookAt(cam2, kScrollerStart, {3.6f, 1.4f, 1.8f}, {2.0f, 1.1f, 4.6f});
    LookAt(cam2, Bar(kScrollerStart, 10), {0.2f, 1.6f, 0.6f}, {1.5f, 1.2f, 3.0f});
    LookAt(cam2, Bar(kScrollerStart, 20), {-1.2f, 2.2f, 1.0f}, {1.5f, 1.8f, 3.6f});
    LookAt(cam2, e, {-1.5f, 3.0f, 0.2f}, {1.5f, 3.4f, 4.0f});
    out.push_back(cam1);
    out.push_back(cam2);

    out.push_back(Scene(rows, s, e, {0.5f, 0.7f, 0.3f}));
    TEffectPlan walking = Walker(rows, s, e, 15);
    // From the fountain side across the square towards the flagpole, then standing by it.
    walking.Key("X-Position", s, 0.0f).Key("Z-Position", s, -0.5f).Key("Z-Position", Bar(s, 8), 0.5f);
    // Upright, the model faces +z: towards the flagpole and the balcony.
    out.push_back(walking);
    // On the balcony: leaning over once to let the flag down, then watching.
    const float letDown = Bar(s, 5);
    TEffectPlan leaning(rows.Next(TEffectKind::Character), s, e, kFigureFrames);
    leaning.Key("Frame", s, 0).Key("Frame", letDown, 0).Key("Frame", letDown + 3.2f, kFigureFrames - 1);
    leaning.Key("Frame", letDown + 3.21f, 0);
    out.push_back(leaning);
    const float hung = letDown + 3.2f;
    TEffectPlan hanging(rows.Next(TEffectKind::Character), s, hung, kFigureFrames);
    hanging.Key("Frame", s, 0).Key("Frame", letDown, 0).Key("Frame", hung, kFigureFrames - 1);
    out.push_back(hanging);
    out.push_back(Figure(rows, hung, e, kLoopFrames, kLoopFrames, 12));

    TEffectPlan scroller(rows.Next(TEffectKind::Picture), kScrollerStart, kFadeStartSeconds);
    scroller.Hold("Z-Position", kOverlayDepth).Hold("X-Scale", 2.0f).Hold("Y-Scale", 4.0f);
    scroller.Key("Y-Position", kScrollerStart, -0.062f).Key("Y-Position", kFadeStartSeconds, 0.062f);
    scroller.Key("Light", kScrollerStart, 0).Key("Light", kScrollerStart + 1, 1).Hold("Flash", 0);
    scroller.Key("Light", kFadeStartSeconds - 1, 1).Key("Light", kFadeStartSeconds, 0);
    out.push_back(scroller);
    TEffectPlan filter = Filter(rows, s, e, 0.45f);
    filter.Track("Light").Keys.clear();
    filter.Key("Light", s, 0.45f).Key("Light", kScrollerStart, 0.45f).Key("Light", kScrollerStart + 3, 0.8f)
        .Key("Light", e, 1.0f);
    out.push_back(filter);
    out.push_back(Fader(rows, s, e, 1.5f, e - kFadeStartSeconds));
}

}  // namespace

std::vector<TEffectPlan> BuildChoreography() {
    std::vector<TEffectPlan> plans;
    TTableCursor rows;
    Logo(rows, plans);
    Scene1(rows, plans);
    Scene2(rows, plans);
    Scene3(rows, plans);
    Greetings(rows, plans);
    Scene4(rows, plans);
    if (!rows.AtEnd()) throw std::runtime_error("the choreography plans fewer effects than the production has");
    return plans;
}
