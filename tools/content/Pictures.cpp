/*
 * Paints the production's pictures from code and writes them as JPEG files into one folder.
 * WritePictures drives it all: it loads two fonts, walks the texture tables, then makes text
 * plates, backdrops, masks, explosion frames, newspaper pages, character textures, the flag and
 * the dialog picture. Most painters work through Paint, which evaluates a colour function of (u,
 * v) at each pixel; others strew discs and lines from a seeded random source. PaintSurface maps a
 * surface kind to its painter. Results go through one TWriter, which remembers a failed save for
 * the final return value. Seeds are fixed or counted up in table order, so reordering a table
 * changes later pictures.
 */
#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "Characters.h"
#include "ContentRandom.h"
#include "production/Production.h"

namespace {

// The picture count of the production's flip-book over pictures named prefix + number.
int FlipBookFrameCount(const std::string& prefix) {
    // The first flip-book whose picture name equals the prefix exactly decides the count; later
    // matches are not looked at.
    for (const TProductionEffect& effect : BuiltInProduction().Effects)
        if (effect.Kind == TEffectKind::FlipBook && effect.Picture == prefix) return effect.FlipBookFrameCount;
    // Zero means no such effect, and the explosion loop in WritePictures then writes no frames.
    return 0;
}

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float SmoothStep(float edge0, float edge1, float x) {
    // The edges must differ, because their distance is the divisor. Outside them the clamp holds
    // the result at 0 or 1; halfway, as with edges 0.52 and 0.8 and x 0.66, t is 0.5 and so is the
    // result.
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Fills every pixel from a function of (u, v) in 0..1.
void Paint(TPicture& picture, const std::function<TColour(float, float)>& colourAt) {
    // Sampling at pixel centres keeps u and v strictly between 0 and 1: a 256-pixel row runs from
    // about 0.002 to 0.998. Painters rely on this when they turn v * rows into an index, which so
    // stays below the row count.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.At(x, y) = colourAt((float(x) + 0.5f) / float(picture.Width()), (float(y) + 0.5f) / float(picture.Height()));
}

// Noise-tinted ground between two colours.
TPicture Grainy(int size, uint32_t seed, TColour dark, TColour light, int period, float grain) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        const float base = TileFbm(u, v, period, 5, seed);
        // This lattice has size / 2 cells across the picture, so each grain is two pixels wide,
        // and its period equals that cell count, which keeps the grain tiling.
        const float fine = TileNoise(u * float(size) / 2, v * float(size) / 2, size / 2, seed + 99);
        // The stretch by 1.3 minus 0.15 raises contrast around an unmoved middle: a base of 0.5
        // stays 0.5. With fine at 0.75 and grain 0.4 the sum becomes 0.6. The clamp is needed
        // because strong grain pushes the sum outside 0..1.
        return Mix(dark, light, Clamp01(base * 1.3f - 0.15f + (fine - 0.5f) * grain));
    });
    return picture;
}

// Wooden boards running along u, `boards` of them across the picture.
TPicture Boards(int size, uint32_t seed, TColour dark, TColour light, int boards) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        const int board = int(v * float(boards));
        const float across = v * float(boards) - float(board);
        // The board number shifts the noise and changes its seed, so the grain breaks off at each
        // joint instead of running on into the next board. u still covers one whole period, so a
        // board meets itself at the left and right edges.
        const float grain = TileFbm(u * 1.0f + float(board) * 0.37f, across * 0.08f + float(board) * 0.21f, 4, 4,
                                    seed + uint32_t(board));
        // across * 6 half turns make three streaks over a board's width, and the noise added to
        // the phase bends them so they do not look ruled.
        const float streak = 0.5f + 0.5f * std::sin((across * 6 + grain * 8) * kPi);
        TColour c = Mix(dark, light, Clamp01(grain * 0.9f + streak * 0.25f));
        // Both rims of a board are darkened by 5%, so two neighbours form one joint of a tenth of
        // a board. The outermost rims do the same across the picture's top and bottom when it is
        // repeated.
        if (across < 0.05f || across > 0.95f) c = Scaled(c, 0.45f);
        return c;
    });
    return picture;
}

// Rows of rounded stones or tiles; `rows` rows, staggered by half a stone.
TPicture Stones(int size, uint32_t seed, TColour joint, TColour dark, TColour light, int rows, int perRow, float round) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        const int row = int(v * float(rows));
        const float fy = v * float(rows) - float(row);
        // The stagger continues over the top and bottom edges of a repeated picture as long as
        // `rows` is even, as it is in the calls here.
        const float shifted = u * float(perRow) + (row % 2 ? 0.5f : 0.0f);
        // On shifted rows the column can reach perRow itself: with 4 stones, u = 0.9 gives 4.1 and
        // column 4. The modulo in the hash below turns that into column 0, so the half stones at
        // the left and right edges share one shade and join up.
        const int column = int(std::floor(shifted));
        const float fx = shifted - float(column);
        // Distance to the nearest side as a share of the cell, 0 to 0.5. Joints therefore scale
        // with the cell, and are wider in pixels along the longer side of an oblong stone.
        const float edge = std::min({fx, 1 - fx, fy, 1 - fy});
        const float shade = float(LatticeHash(column % perRow, row, seed) & 255) / 255.0f;
        const float noise = TileFbm(u, v, 8, 4, seed);
        const TColour stone = Mix(dark, light, Clamp01(shade * 0.6f + noise * 0.5f));
        // Below 0.02 there is pure joint; the stone is complete at 0.02 + round, so 0.06 gives a
        // sharp brick edge and 0.3 a rounded tile. `round` must be above zero, or the two edges of
        // the step coincide.
        const float body = SmoothStep(0.02f, 0.02f + round, edge);
        // body acts twice: it darkens the stone to 0.8 near its rim, which gives the rounded look,
        // and blends it into the joint.
        return Mix(joint, Scaled(stone, 0.8f + 0.2f * body), body);
    });
    return picture;
}

// One bay of a house front: plaster, a window with frame, sill and shutters, a cornice band.
TPicture Facade(int size, uint32_t seed, TColour plaster) {
    TPicture picture = Grainy(size, seed, Scaled(plaster, 0.85f), plaster, 4, 0.2f);
    // Positions are whole percentages of the size, multiplied before dividing, so the bay keeps
    // its proportions at other sizes.
    const int s = size;
    const TColour frame = Hex(0xEEEEE8), glass = Hex(0x28384A), shutter = Hex(0x3E6B48);
    // The frame is laid as a full rectangle and the glass painted over it 3% further in, which
    // leaves the border.
    picture.FillRect(s * 30 / 100, s * 22 / 100, s * 70 / 100, s * 74 / 100, frame);
    picture.FillRect(s * 33 / 100, s * 25 / 100, s * 67 / 100, s * 71 / 100, glass);
    // Sky reflected in the upper panes.
    for (int y = s * 25 / 100; y < s * 48 / 100; ++y)
        for (int x = s * 33 / 100; x < s * 67 / 100; ++x) picture.Blend(x, y, Hex(0x8FA8C0), 0.35f);
    // The glazing bars come after the sky reflection so that it does not tint them.
    picture.FillRect(s * 49 / 100, s * 25 / 100, s * 51 / 100, s * 71 / 100, frame);
    picture.FillRect(s * 33 / 100, s * 47 / 100, s * 67 / 100, s * 49 / 100, frame);
    picture.FillRect(s * 17 / 100, s * 22 / 100, s * 29 / 100, s * 74 / 100, shutter);
    picture.FillRect(s * 71 / 100, s * 22 / 100, s * 83 / 100, s * 74 / 100, shutter);
    for (int k = 0; k < 12; ++k) {
        // The offset is computed from k each time rather than added up, so rounding does not build
        // up: at 256 pixels the twelfth slat lies 112 pixels below the first, where twelve rounded
        // steps of 10 would drift to 110.
        const int y = s * 24 / 100 + k * s * 4 / 100;
        picture.FillRect(s * 17 / 100, y, s * 29 / 100, y + 2, Scaled(shutter, 0.6f));
        picture.FillRect(s * 71 / 100, y, s * 83 / 100, y + 2, Scaled(shutter, 0.6f));
    }
    picture.FillRect(s * 27 / 100, s * 74 / 100, s * 73 / 100, s * 78 / 100, Hex(0xD8D4CC));
    // Reaching from side to side, the darker band runs on unbroken when bays stand next to each
    // other.
    picture.FillRect(0, s * 94 / 100, s, s, Scaled(plaster, 0.75f));
    return picture;
}

TPicture SkyPicture(int size, uint32_t seed) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        // v runs from the dome's top (0) to the horizon (1).
        const TColour zenith = Hex(0x3D6FB5), horizon = Hex(0xC8DCEC);
        // The exponent holds the zenith colour longer: halfway down, the horizon's share is only
        // about a third.
        TColour c = Mix(zenith, horizon, std::pow(v, 1.6f));
        // Halving v stretches the clouds vertically and uses half of the noise period, so the sky
        // tiles around the dome in u but not from top to bottom. Noise below 0.52 leaves clear
        // sky.
        const float cloud = SmoothStep(0.52f, 0.8f, TileFbm(u, v * 0.5f, 4, 6, seed));
        // Clouds are at most 30% opaque at the top and reach full strength at the horizon.
        return Mix(c, Hex(0xF6F7FA), cloud * (0.3f + 0.7f * v));
    });
    return picture;
}

TPicture WaterPicture(int size, uint32_t seed, TColour deep, TColour light) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        // The noise added to u bends the waves by up to a tenth of the picture. It repeats after
        // four cells, exactly once across, so the bent pattern still tiles.
        const float waves = TileFbm(u + 0.1f * TileNoise(u * 4, v * 4, 4, seed + 5), v, 6, 5, seed);
        const float glint = SmoothStep(0.72f, 0.85f, TileFbm(u, v, 16, 3, seed + 11));
        return Mix(Mix(deep, light, waves), Hex(0xFFFFFF), glint * 0.6f);
    });
    return picture;
}

// A leaf spray: dark background with bright leaves; the same leaves make the cut-out mask.
void FoliagePictures(int size, uint32_t seed, TPicture& colour, TPicture& mask, TColour dark, TColour light) {
    // Both output pictures are replaced whatever they held. The base is darker than the darkest
    // leaf, so gaps between leaves read as shadow.
    colour = TPicture(size, size, Scaled(dark, 0.6f));
    mask = TPicture(size, size);
    // A generator of its own, started from the seed, places the same leaves on every call with the
    // same size and seed. WritePictures depends on that when it asks for the mask separately.
    TContentRandom random(seed);
    for (int i = 0; i < 900; ++i) {
        // Leaves gather towards the middle, so the crossed quads read as one round crown.
        const float a = random.Range(0, 2 * kPi), r = std::sqrt(random.Unit()) * float(size) * 0.46f;
        const float x = float(size) / 2 + std::cos(a) * r, y = float(size) / 2 + std::sin(a) * r;
        // Radii are given for a 256-pixel picture and scaled, so a 512-pixel one gets leaves of 10
        // to 22 pixels.
        const float leaf = random.Range(5, 11) * float(size) / 256;
        const TColour c = Mix(dark, light, random.Unit());
        // Colour and mask must get the same centre, radius and soft rim, or the cut-out would show
        // background or trim the leaves.
        colour.Disc(x, y, leaf, c, 1.0f, 1.5f);
        mask.Disc(x, y, leaf, {1, 1, 1}, 1.0f, 1.5f);
    }
}

TPicture FlashPicture(int size) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        // The hot spot sits near the top at v = 0.15, and shrinking the v distance by 0.6 draws it
        // out downwards. heat ends at d = 1 / 2.2, about 0.45, which is reached near v = 0.91.
        const float d = std::hypot(u - 0.5f, (v - 0.15f) * 0.6f);
        const float heat = Clamp01(1 - d * 2.2f);
        // Two ramps in turn: heat from 0 to 0.5 goes from near black to orange, and from 0.5 to 1
        // on to a hot near-white.
        return Mix(Mix(Hex(0x200800), Hex(0xFF8A1C), SmoothStep(0, 0.5f, heat)), Hex(0xFFFBE0), SmoothStep(0.5f, 1, heat));
    });
    return picture;
}

TPicture ChromePicture(int size, uint32_t seed) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        // Two full cycles over v let the bands meet at top and bottom, while the noise moves their
        // phase by up to 3 radians to make them wavy.
        const float band = 0.5f + 0.5f * std::sin(v * 2 * kPi * 2 + TileFbm(u, v, 4, 3, seed) * 3);
        const TColour c = Mix(Hex(0x1E3C78), Hex(0xD8E4FF), band);
        // Just the brightest crests, with band above 0.85, take on gold, at half strength at most.
        return Mix(c, Hex(0xFFD070), SmoothStep(0.85f, 1.0f, band) * 0.5f);
    });
    return picture;
}

TPicture AluminiumPicture(int size, uint32_t seed) {
    TPicture picture = Grainy(size, seed, Hex(0x7F868C), Hex(0xB6BDC3), 8, 0.3f);
    // Panel lines and rivets.
    for (int k = 0; k < 4; ++k) {
        // At 256 pixels the lines lie at 0, 64, 128 and 192. There is none at the far edge,
        // because the line at 0 of the next repeat closes the last panel.
        const int at = k * size / 4;
        picture.FillRect(at, 0, at + 2, size, Hex(0x555A60), 0.8f);
        picture.FillRect(0, at, size, at + 2, Hex(0x555A60), 0.8f);
        // Rivets follow 6 pixels beside each line in both directions. Their spacing and size are
        // in pixels and do not grow with the picture.
        for (int r = 4; r < size; r += 12) {
            picture.Disc(float(at + 6), float(r), 1.2f, Hex(0xD0D4D8), 0.8f);
            picture.Disc(float(r), float(at + 6), 1.2f, Hex(0xD0D4D8), 0.8f);
        }
    }
    return picture;
}

TPicture PropellerPicture(int size) {
    TPicture picture(size, size);
    Paint(picture, [&](float u, float v) {
        // r is 1 at the middle of each side and about 1.41 in the corners. Mix does not clamp, so
        // the grey simply goes on getting lighter out there. At 256 pixels the painted ring lies
        // about 109 to 124 pixels from the centre.
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
        TColour c = Mix(Hex(0x202020), Hex(0x3A3A3A), r);
        if (r > 0.85f && r < 0.97f) c = Hex(0xE8C020);  // painted tips
        return c;
    });
    return picture;
}

// A cloth band of a character texture: a base colour with weave noise and seams.
void PaintBand(TPicture& picture, TAtlasBand band, TColour base, uint32_t seed, float stripes = 0) {
    // Both limits are cut down the same way and the last row is left out, so two bands with a
    // common border neither overlap nor leave a gap. The band must lie within 0..1, since At does
    // not check its coordinates.
    const int y0 = int(band.Top * float(picture.Height())), y1 = int(band.Bottom * float(picture.Height()));
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const float u = float(x) / float(picture.Width()), v = float(y) / float(picture.Height());
            // The weave scales the base by 0.85 to 1.15, so a bright base colour can go above 1
            // here.
            float shade = 0.85f + 0.3f * TileFbm(u, v, 8, 4, seed);
            // Horizontal stripes, stripes * 4 light and dark pairs over the whole picture height:
            // 6 gives 24 pairs, about 11 pixels each at 256. Zero leaves the cloth plain.
            if (stripes > 0 && std::fmod(v * stripes * 4, 1.0f) < 0.5f) shade *= 0.65f;
            picture.At(x, y) = Scaled(base, shade);
        }
}

}  // namespace

// Blades of grass strewn over a ground picture: short strokes leaning up, each of a colour between
// dark and light.
struct TBlades {
    // Number of strokes for the whole picture. It is not scaled, so a larger picture is covered
    // more thinly.
    int Count;
    float Lean;       // largest sideways lean, pixels
    float MinLength;  // pixels
    float MaxLength;
    float Width;
    TColour Dark;
    TColour Light;
    // Weight of each stroke, 0 to 1; below 1 the ground and earlier blades show through.
    float Opacity;
};

void AddBlades(TPicture& picture, uint32_t seed, const TBlades& blades) {
    // The width serves for both axes, so the picture has to be square.
    const int size = picture.Width();
    TContentRandom random(seed);
    for (int i = 0; i < blades.Count; ++i) {
        const float x = random.Range(0, float(size)), y = random.Range(0, float(size));
        // Row 0 is the top, so subtracting the length makes a blade grow upwards. Strokes that
        // leave the picture come in again on the other side, because Line wraps, and the ground
        // keeps tiling.
        picture.Line(x, y, x + random.Range(-blades.Lean, blades.Lean), y - random.Range(blades.MinLength, blades.MaxLength),
                     blades.Width, Mix(blades.Dark, blades.Light, random.Unit()), blades.Opacity);
    }
}

// Returns a square picture of `size` pixels; the same surface, size and seed give the same
// picture. Lengths of grass and thatch strokes are in pixels, so changing the size changes their
// look and not just their resolution.
TPicture PaintSurface(TSurface surface, int size, uint32_t seed) {
    switch (surface) {
    case TSurface::Sand: return Grainy(size, seed, Hex(0xC8AE7E), Hex(0xEAD7AC), 4, 0.5f);
    case TSurface::WetSand: return Grainy(size, seed, Hex(0x8C7350), Hex(0xB39B72), 4, 0.4f);
    case TSurface::DuneGrass: {
        TPicture picture = Grainy(size, seed, Hex(0xB59E6A), Hex(0xD9C493), 4, 0.4f);
        AddBlades(picture, seed, {500, 6, 8, 20, 1.2f, Hex(0x5E6B2E), Hex(0x9AA45A), 0.9f});
        return picture;
    }
    case TSurface::Rock: return Grainy(size, seed, Hex(0x5E5A55), Hex(0xA39C92), 4, 0.6f);
    case TSurface::DarkRock: return Grainy(size, seed, Hex(0x34312E), Hex(0x6E675F), 4, 0.6f);
    // One stone per row turns the stone pattern into eight rings stacked along the trunk.
    case TSurface::PalmBark: return Stones(size, seed, Hex(0x3B2C1C), Hex(0x6B5236), Hex(0x9C7E58), 8, 1, 0.25f);
    case TSurface::PalmLeaf: {
        TPicture picture(size, size);
        // u across the frond, v along it: a midrib with leaflets slanting off it.
        Paint(picture, [&](float u, float v) {
            // Zero at the midrib and 1 at both side edges, so everything derived from it is
            // mirrored left and right.
            const float across = std::fabs(u - 0.5f) * 2;
            // v * 40 half turns give 20 leaflets along the frond, and the across term delays them
            // towards the edges, which makes them slant.
            const float leaflet = 0.5f + 0.5f * std::sin((v * 40 + across * 6) * kPi);
            TColour c = Mix(Hex(0x2F5A1E), Hex(0x6E9A36), leaflet * (1 - across * 0.4f));
            if (across < 0.04f) c = Hex(0x9AAA5A);
            return c;
        });
        return picture;
    }
    case TSurface::Planks: return Boards(size, seed, Hex(0x6B5134), Hex(0xA88A60), 4);
    case TSurface::DarkWood: return Boards(size, seed, Hex(0x33241A), Hex(0x5C4530), 2);
    case TSurface::Sky: return SkyPicture(size, seed);
    case TSurface::PaintedBoards: return Boards(size, seed, Hex(0x4A7FA0), Hex(0x86B6D0), 6);
    case TSurface::Thatch: {
        TPicture picture = Grainy(size, seed, Hex(0x7A6236), Hex(0xB8A064), 4, 0.3f);
        TContentRandom random(seed);
        for (int i = 0; i < 1400; ++i) {
            const float x = random.Range(0, float(size)), y = random.Range(0, float(size));
            picture.Line(x, y, x + random.Range(-2, 2), y + random.Range(10, 26), 1.0f,
                         Mix(Hex(0x5A4424), Hex(0xD6C086), random.Unit()), 0.7f);
        }
        return picture;
    }
    case TSurface::StripedCloth:
    case TSurface::UmbrellaCloth:
    case TSurface::Awning: {
        // Three cloths share one pattern and differ in this colour: red for StripedCloth, green
        // for Awning, and blue for the remaining UmbrellaCloth.
        const TColour a = surface == TSurface::StripedCloth ? Hex(0xD23A3A) : surface == TSurface::Awning ? Hex(0x2F7A3A) : Hex(0x2D62C8);
        TPicture picture(size, size);
        Paint(picture, [&](float u, float v) {
            // Eight whole stripe pairs over u, so the pattern continues over the side edges.
            const bool stripe = std::fmod(u * 8, 1.0f) < 0.5f;
            return Scaled(stripe ? a : Hex(0xF2EEE4), 0.9f + 0.1f * TileFbm(u, v, 16, 2, seed));
        });
        return picture;
    }
    case TSurface::Pebbles: {
        TPicture picture = Grainy(size, seed, Hex(0x6C6660), Hex(0x8E8780), 4, 0.2f);
        TContentRandom random(seed);
        for (int i = 0; i < 260; ++i)
            picture.Disc(random.Range(0, float(size)), random.Range(0, float(size)), random.Range(3, 9) * float(size) / 256,
                         Mix(Hex(0x6A625A), Hex(0xC8C0B4), random.Unit()), 1.0f, 2.0f);
        return picture;
    }
    case TSurface::Grass: {
        TPicture picture = Grainy(size, seed, Hex(0x3E5F22), Hex(0x7A9A44), 4, 0.8f);
        AddBlades(picture, seed, {1500, 3, 4, 10, 1.0f, Hex(0x2C4A18), Hex(0x9CBC5C), 0.6f});
        return picture;
    }
    case TSurface::Dirt: return Grainy(size, seed, Hex(0x4A3A28), Hex(0x7E6648), 4, 0.7f);
    case TSurface::Concrete: return Grainy(size, seed, Hex(0x82807A), Hex(0xB4B2AA), 8, 0.5f);
    case TSurface::DarkConcrete: return Grainy(size, seed, Hex(0x1C1C1A), Hex(0x3A3936), 8, 0.5f);
    case TSurface::Sandbags: return Stones(size, seed, Hex(0x4A4030), Hex(0x8A7A58), Hex(0xB2A27C), 4, 2, 0.22f);
    case TSurface::Logs: return Boards(size, seed, Hex(0x4A3522), Hex(0x7A5C3C), 1);
    case TSurface::RustyMetal: return Grainy(size, seed, Hex(0x3A3430), Hex(0x7A4A2A), 8, 0.8f);
    case TSurface::CamoNet: {
        TPicture picture(size, size);
        Paint(picture, [&](float u, float v) {
            const float n = TileFbm(u, v, 4, 4, seed);
            const TColour c = n < 0.42f ? Hex(0x3F4A26) : n < 0.55f ? Hex(0x6B6A3A) : Hex(0x2E3320);
            // 32 threads each way. At 256 pixels a cell is 8 pixels wide, and a limit of 0.12
            // catches the first of them, giving threads one pixel thick.
            const bool mesh = std::fmod(u * 32, 1.0f) < 0.12f || std::fmod(v * 32, 1.0f) < 0.12f;
            return mesh ? Scaled(c, 0.6f) : c;
        });
        return picture;
    }
    case TSurface::Bark: return Grainy(size, seed, Hex(0x2E241C), Hex(0x5C4A3A), 8, 0.9f);
    case TSurface::Conifer: return Grainy(size, seed, Hex(0x14301C), Hex(0x3A6A3A), 8, 1.0f);
    case TSurface::Gravel: return Grainy(size, seed, Hex(0x6A655C), Hex(0xA8A296), 16, 1.2f);
    case TSurface::Field: {
        TPicture picture(size, size);
        Paint(picture, [&](float u, float v) {
            // The row count must stay whole, or the furrows would jump where the picture repeats.
            const float rows = 0.5f + 0.5f * std::sin(u * 2 * kPi * 16);
            return Mix(Hex(0x8A7A3A), Hex(0xD2BC6A), Clamp01(rows * 0.4f + TileFbm(u, v, 8, 4, seed) * 0.8f));
        });
        return picture;
    }
    case TSurface::Cobbles: return Stones(size, seed, Hex(0x3A3632), Hex(0x66625C), Hex(0xA09A90), 8, 8, 0.18f);
    case TSurface::PlasterYellow: return Facade(size, seed, Hex(0xD8B860));
    case TSurface::PlasterWhite: return Facade(size, seed, Hex(0xE2DDD2));
    case TSurface::Brick: {
        TPicture picture = Stones(size, seed, Hex(0xB8B0A0), Hex(0x7A3424), Hex(0xA8523A), 16, 4, 0.06f);
        return picture;
    }
    case TSurface::RoofTiles: return Stones(size, seed, Hex(0x4A1E14), Hex(0x8A3A24), Hex(0xB45A3A), 8, 6, 0.3f);
    case TSurface::Slate: return Stones(size, seed, Hex(0x202428), Hex(0x3C444C), Hex(0x5A646E), 8, 4, 0.08f);
    case TSurface::Door: return Boards(size, seed, Hex(0x3A1E12), Hex(0x6A3A22), 5);
    case TSurface::Metal: return Grainy(size, seed, Hex(0x6E7276), Hex(0xC4C8CC), 2, 0.15f);
    case TSurface::Foliage: {
        TPicture colour, mask;
        // The mask made here is dropped, since this function returns one picture. WritePictures
        // draws the spray again with the same seed to save it.
        FoliagePictures(size, seed, colour, mask, Hex(0x1E4A1A), Hex(0x7AAA3E));
        return colour;
    }
    case TSurface::Slabs: return Stones(size, seed, Hex(0x5A5854), Hex(0x8E8A84), Hex(0xB4B0A8), 2, 2, 0.02f);
    case TSurface::StoneTrim: return Grainy(size, seed, Hex(0x9A948A), Hex(0xCCC6BA), 4, 0.3f);
    case TSurface::Glass: return Grainy(size, seed, Hex(0x203040), Hex(0x8AA6C0), 2, 0.1f);
    case TSurface::FountainWater: return WaterPicture(size, seed, Hex(0x2A5A70), Hex(0x7AB6C8));
    case TSurface::Water: return WaterPicture(size, seed, Hex(0x0E4A6A), Hex(0x3A9AB8));
    case TSurface::WaterDark: return WaterPicture(size, seed, Hex(0x08324E), Hex(0x2A7A9A));
    case TSurface::Newsprint: return Grainy(size, seed, Hex(0xC8C4B8), Hex(0xE8E4D8), 16, 0.3f);
    case TSurface::Flash: return FlashPicture(size);
    case TSurface::Chrome: return ChromePicture(size, seed);
    case TSurface::Aluminium: return AluminiumPicture(size, seed);
    case TSurface::Cockpit: return Grainy(size, seed, Hex(0x101820), Hex(0x4A6078), 2, 0.1f);
    case TSurface::Propeller: return PropellerPicture(size);
    }
    // A surface value without a case yields a black picture rather than an error.
    return TPicture(size, size);
}

namespace {

// Saves into one folder and keeps track of success. A failed save is reported on stderr and the
// run goes on, so one run names every file that could not be written.
class TWriter {
public:
    explicit TWriter(std::string folder) : folder_(std::move(folder)) {}
    bool Ok() const { return ok_; }
    void Save(const TPicture& picture, const std::string& name) {
        if (!picture.SaveJpeg(folder_ + "/" + name)) {
            std::fprintf(stderr, "contentgen: cannot write %s/%s\n", folder_.c_str(), name.c_str());
            // Nothing sets this back to true, so Ok() tells about all saves up to the moment it is
            // asked.
            ok_ = false;
        }
    }

private:
    std::string folder_;
    bool ok_ = true;
};

// White text on black, and its mask: the coverage softened so the plate's edges fade out.
void TextPlate(TWriter& writer, const TTextSetter& setter, const std::string& text, const std::string& pictureName,
               const std::string& maskName, int width, int height, TColour ink = {1, 1, 1}) {
    TPicture mask(width, height);
    // Size of the whole phrase on one line, within 88% of the width and 45% of the height; on a
    // 512-pixel plate that is 450 by 230.
    const int pixels = setter.FitHeight(text, width * 88 / 100, height * 45 / 100);
    // The space nearest the middle splits the phrase.
    size_t space = std::string::npos;
    // Comparing 2 * i with the length avoids halves, and the casts to int let the difference go
    // negative. A tie keeps the earlier space: in "see you next summer", 19 characters long, the
    // spaces at 7 and 12 are both 5 away, so the line breaks after "you".
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (space == std::string::npos || std::abs(int(2 * i) - int(text.size())) <
                                                                  std::abs(int(2 * space) - int(text.size()))))
            space = i;
    // A phrase set on one line comes out too small to read at a glance; set on two lines at its
    // middle space it can be twice the size.
    const std::string first = space == std::string::npos ? text : text.substr(0, space);
    // The space itself belongs to neither line. Without a space the second line is empty, which
    // rules out the two-line layout below.
    const std::string second = space == std::string::npos ? "" : text.substr(space + 1);
    // Both lines take the smaller of their two fitting sizes, so the lettering matches.
    const int twoLinePixels = second.empty() ? 0
                              : std::min(setter.FitHeight(first, width * 88 / 100, height * 30 / 100),
                                         setter.FitHeight(second, width * 88 / 100, height * 30 / 100));
    // Two lines are used when they gain more than half in size: if one line fits at 60 pixels, two
    // must fit at 91 or more.
    if (twoLinePixels > pixels * 3 / 2) {
        const TPicture top = setter.Render(first, twoLinePixels, 8);
        const TPicture bottom = setter.Render(second, twoLinePixels, 8);
        const int gap = twoLinePixels / 8;
        // Centres the two lines and the gap as one block. The rendered heights include the 8-pixel
        // margins, so the visible gap is larger than `gap`.
        const int y = (height - top.Height() - bottom.Height() - gap) / 2;
        mask.Stamp(top, (width - top.Width()) / 2, y, {1, 1, 1});
        mask.Stamp(bottom, (width - bottom.Width()) / 2, y + top.Height() + gap, {1, 1, 1});
    } else {
        const TPicture coverage = setter.Render(text, pixels, 8);
        mask.Stamp(coverage, (width - coverage.Width()) / 2, (height - coverage.Height()) / 2, {1, 1, 1});
    }
    // The glow is copied before the mask gets its light blur, so both start from the crisp
    // letters.
    TPicture glow = mask;
    glow.Blur(6, false);
    mask.Blur(1, false);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            // Taking the maximum adds a halo of at most 45% around the letters without dimming the
            // letters themselves.
            const float value = Clamp01(std::max(mask.At(px, py).R, glow.At(px, py).R * 0.45f));
            mask.At(px, py) = {value, value, value};
        }
    // The picture is ink wherever the mask lets anything through, so soft edges fade the ink itself
    // rather than a dark fringe.
    TPicture picture(width, height);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            // Full ink at the top, falling to about 0.82 at the bottom.
            const float shade = 0.82f + 0.18f * (1 - float(py) / float(height));
            if (mask.At(px, py).R > 0.01f) picture.At(px, py) = Scaled(ink, shade);
        }
    writer.Save(picture, pictureName);
    writer.Save(mask, maskName);
}

// One frame of the explosion: a fireball that swells, cools into smoke and thins out.
void ExplosionFrame(int frame, int frameCount, int size, TPicture& colour, TPicture& mask) {
    // Runs from 0 on the first frame to 1 on the last. frameCount must be at least 2, as one less
    // is the divisor.
    const float t = float(frame) / float(frameCount - 1);
    // The square root makes the growth fast at first: from 0.12, the radius is already 0.27 at t =
    // 0.25, half of its way to 0.42.
    const float radius = 0.12f + 0.3f * std::sqrt(t);
    // Full heat lasts until t = 0.125 and is gone from t = 0.75 on, so the last quarter is smoke.
    const float heat = Clamp01(1.2f - t * 1.6f);
    const float fade = Clamp01((1 - t) * 1.6f);
    colour = TPicture(size, size);
    mask = TPicture(size, size);
    Paint(colour, [&](float u, float v) {
        // The centre rises with time, by 12% of the picture's height at the end.
        const float dx = u - 0.5f, dy = (v - 0.5f) + t * 0.12f;
        const float d = std::hypot(dx, dy);
        // All frames sample one noise field with a fixed seed, and t slides the sampling point, so
        // the billows drift from frame to frame instead of flickering.
        const float turbulence = TileFbm(u * 0.7f + t * 0.3f, v * 0.7f - t * 0.5f, 4, 5, 77) - 0.5f;
        // Solid within about 0.4 of the radius and falling to 0 at the rim, where d equals the
        // radius. Turbulence moves that rim in and out by up to 30%.
        const float density = Clamp01((radius * (1 + 0.6f * turbulence) - d) / (radius * 0.6f));
        const float core = Clamp01(density * heat * 1.4f);
        TColour c = Mix(Hex(0x2A2522), Hex(0x8A4A20), Clamp01(density * heat * 2));
        c = Mix(c, Hex(0xFF9A2A), SmoothStep(0.2f, 0.6f, core));
        c = Mix(c, Hex(0xFFF4C8), SmoothStep(0.6f, 1.0f, core));
        return c;
    });
    Paint(mask, [&](float u, float v) {
        const float dx = u - 0.5f, dy = (v - 0.5f) + t * 0.12f;
        const float d = std::hypot(dx, dy);
        const float turbulence = TileFbm(u * 0.7f + t * 0.3f, v * 0.7f - t * 0.5f, 4, 5, 77) - 0.5f;
        // This must stay the same formula as in the colour pass above, with the same centre and
        // noise, or the mask would no longer follow the fireball.
        const float density = Clamp01((radius * (1 + 0.6f * turbulence) - d) / (radius * 0.6f));
        // Full opacity holds until t = 0.375 and then drops. The last frame still keeps 35% of the
        // density, so the cloud thins but does not vanish within the flip-book.
        const float a = Clamp01(density * (0.35f + 0.65f * fade));
        return TColour{a, a, a};
    });
}

void NewspaperPage(TWriter& writer, const TTextSetter& setter, const TTextSetter& serif, const std::string& name,
                   const std::string& date, const std::string& headline, const std::string& second, uint32_t seed) {
    // The positions below are pixels laid out for this size; changing it means moving them all.
    const int size = 512;
    TPicture page = PaintSurface(TSurface::Newsprint, size, seed);
    const TColour ink = Hex(0x1A1A1A);
    const TPicture masthead = serif.Render("Der Abendbote", serif.FitHeight("Der Abendbote", 460, 64), 2);
    page.Stamp(masthead, (size - masthead.Width()) / 2, 12, ink);
    page.FillRect(20, 92, size - 20, 95, ink);
    const TPicture dateLine = setter.Render(date, 14, 1);
    page.Stamp(dateLine, 22, 98, ink);
    page.FillRect(20, 118, size - 20, 119, ink);
    const TPicture head = setter.Render(headline, setter.FitHeight(headline, 470, 50), 2);
    page.Stamp(head, (size - head.Width()) / 2, 126, ink);
    const TPicture sub = serif.Render(second, serif.FitHeight(second, 460, 24), 2);
    page.Stamp(sub, (size - sub.Width()) / 2, 188, ink);
    // A photograph and columns of body text as grey lines of uneven length.
    TPicture photo = Grainy(220, seed + 1, Hex(0x303030), Hex(0xB0B0B0), 4, 0.4f);
    // Only 200 of the photograph's 220 rows are copied. It ends at row 430 and leaves room for the
    // text that starts at 440.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 220; ++x) page.At(24 + x, 230 + y) = photo.At(x, y);
    TContentRandom random(seed);
    for (int column = 0; column < 3; ++column) {
        // The first column is 220 wide and sits under the photograph. The others start at x = 256
        // and 378, are 112 wide and run from row 232, so the last ends at 490.
        const int x0 = column == 0 ? 24 : 256 + (column - 1) * 122;
        const int width = column == 0 ? 220 : 112;
        for (int y = column == 0 ? 440 : 232; y < 500; y += 8) {
            // When the draw gives 0 the line is cut to 60%, 67 of 112 pixels, like the end of a
            // paragraph. Otherwise a second draw takes a few pixels off for a ragged edge.
            const int length = random.Below(6) == 0 ? width * 6 / 10 : width - random.Below(6);
            page.FillRect(x0, y, x0 + length, y + 3, Hex(0x555555), 0.85f);
        }
    }
    writer.Save(page, name);
}

// A picture and its mask for a figure made of paint smears (the greetings part's backdrops).
TPicture Smears(int size, uint32_t seed, int count, float thickness) {
    TPicture mask(size, size);
    TContentRandom random(seed);
    for (int i = 0; i < count; ++i) {
        // Each smear is a walk of 24 steps of 10 pixels from a random start. The point itself is
        // not wrapped; it may leave the picture, and Line brings the stroke back in on the far
        // side.
        float x = random.Range(0, float(size)), y = random.Range(0, float(size));
        float heading = random.Range(0, 2 * kPi);
        const float width = random.Range(0.5f, 1.0f) * thickness;
        for (int step = 0; step < 24; ++step) {
            const float nx = x + std::cos(heading) * 10, ny = y + std::sin(heading) * 10;
            // The width tapers from full to about 23% at the last step, as 1 - 23 / 30.
            mask.Line(x, y, nx, ny, width * (1 - float(step) / 30), {1, 1, 1}, 0.9f);
            x = nx, y = ny;
            // A turn of at most 0.35 radians, about 20 degrees, per step keeps the stroke bending
            // smoothly.
            heading += random.Range(-0.35f, 0.35f);
        }
    }
    // The blur has to wrap as the lines do, or a seam would show at the edges.
    mask.Blur(2, true);
    return mask;
}

}  // namespace

std::string DefaultSerifFontFile(const std::string& fontFile) {
    // Takes the serif font from the other font's folder: "fonts/a.ttf" gives "fonts/" plus the
    // default name. Without a slash the bare name is returned, which is relative to the working
    // directory.
    const size_t slash = fontFile.find_last_of('/');
    return fontFile.substr(0, slash == std::string::npos ? 0 : slash + 1) + kDefaultSerifFontName;
}

bool WritePictures(const std::string& folder, const std::string& fontFile, const std::string& serifFile) {
    TWriter writer(folder);
    TTextSetter setter(fontFile);
    TTextSetter serif(serifFile);
    // Both fonts are checked before the first save, so a font that does not load leaves the folder
    // untouched.
    if (!setter.Valid()) {
        std::fprintf(stderr, "contentgen: %s: cannot load the font\n", fontFile.c_str());
        return false;
    }
    if (!serif.Valid()) {
        std::fprintf(stderr, "contentgen: %s: cannot load the serif font (name another as SERIF_FONT_FILE)\n",
                     serifFile.c_str());
        return false;
    }

    // Scenery and object textures.
    uint32_t seed = 1;
    // The seed is captured by reference and goes up by one per table row, on through all four
    // tables and then the character textures. Adding or moving a row gives everything after it a
    // new pattern.
    const auto textures = [&](const auto& table, int size) {
        for (const TTextureName& texture : table) {
            writer.Save(PaintSurface(texture.Surface, size, seed), texture.FileName);
            // The cut-out foliage gets its mask from the same leaves.
            if (texture.Surface == TSurface::Foliage) {
                TPicture colour, mask;
                // Has to run before ++seed and with the size and seed PaintSurface just used, so
                // the leaves fall in the same places. The two colours do not affect the mask.
                FoliagePictures(size, seed, colour, mask, Hex(0x1E4A1A), Hex(0x7AAA3E));
                // The name is fixed, so a second foliage row in the tables would overwrite the
                // first one's mask.
                writer.Save(mask, kTownFoliageMask);
            }
            ++seed;
        }
    };
    textures(kStrandTextures, 256);
    textures(kBunkerTextures, 256);
    textures(kTownTextures, 256);
    textures(kSmallMeshTextures, 256);

    // Text plates: white on black, the mask soft at the edges.
    for (const TTextPlateName& plate : kTextPlates)
        TextPlate(writer, setter, plate.Words, std::string(plate.Stem) + ".jpg", std::string(plate.Stem) + "_m.jpg", 512, 512);

    // Greetings: each name warm-coloured on black with a soft mask.
    const std::vector<std::string>& greetings = BuiltInProduction().Greetings;
    for (size_t i = 0; i < greetings.size(); ++i) {
        // The ink goes from yellow to red in five steps, 0, 0.25, 0.5, 0.75 and 1, and starts over
        // with the sixth greeting.
        const TColour ink = Mix(Hex(0xFFD27A), Hex(0xFF7A5A), float(i % 5) / 4.0f);
        // The greeting text is also the start of both file names, so it must be usable as one, and
        // two equal greetings would write to the same files.
        TextPlate(writer, setter, greetings[i], greetings[i] + "_s.jpg", greetings[i] + "_m.jpg", 512, 512, ink);
    }

    // The greetings part's backdrops: a muddy picture and three smear masks over black.
    TPicture mud = Grainy(512, 501, Hex(0x2A2018), Hex(0x6A5034), 4, 0.6f);
    const TPicture streaks = Smears(512, 502, 30, 26);
    // Each streak pulls the mud at most 70% of the way to the dark colour, so some of the grain
    // remains visible.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) mud.At(x, y) = Mix(mud.At(x, y), Hex(0x140E0A), streaks.At(x, y).R * 0.7f);
    writer.Save(mud, "matsch1a.jpg");
    writer.Save(Smears(512, 503, 18, 40), "matsch1b.jpg");
    writer.Save(Smears(512, 504, 28, 34), "matsch1c.jpg");
    writer.Save(Smears(512, 505, 40, 28), "matsch1d.jpg");
    writer.Save(Grainy(512, 506, Hex(0x000000), Hex(0x0E0C0A), 8, 0.5f), "matsch_schwarz.jpg");

    // The film filter: dark corners, dust and scratches, as a mask over the black picture.
    TPicture filter(512, 512);
    Paint(filter, [](float u, float v) {
        // The factor, the square root of 2, scales the distance so that it is 1 in the corners.
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 1.41421f;
        const float a = SmoothStep(0.55f, 1.0f, d) * 0.9f;
        return TColour{a, a, a};
    });
    TContentRandom dust(507);
    for (int i = 0; i < 60; ++i)
        filter.Disc(dust.Range(0, 512), dust.Range(0, 512), dust.Range(0.8f, 2.2f), {0.8f, 0.8f, 0.8f}, 0.7f);
    for (int i = 0; i < 5; ++i) {
        // Staying 20 pixels from the sides with a drift of at most 8 keeps a scratch from reaching
        // an edge and wrapping.
        const float x = dust.Range(20, 492);
        filter.Line(x, 0, x + dust.Range(-8, 8), 512, 1.0f, {0.6f, 0.6f, 0.6f}, 0.5f);
    }
    writer.Save(filter, "filter1a.jpg");

    // The fader: a black picture whose mask darkens from the middle outwards.
    writer.Save(TPicture(64, 64), "black64.jpg");
    TPicture radial(64, 64);
    Paint(radial, [](float u, float v) {
        // The mask is 0.3 in the middle and rises to about 0.99 in the corners; they lie 0.707
        // from the centre, just short of the upper edge 0.75.
        const float a = 0.3f + 0.7f * SmoothStep(0.1f, 0.75f, std::hypot(u - 0.5f, v - 0.5f));
        return TColour{a, a, a};
    });
    writer.Save(radial, "radialfade.jpg");

    // The end scroller: lines of text down a tall picture.
    {
        std::vector<std::string> lines = {"thank you for watching", "", "pictures, models, music", "made by our own tools",
                                          "", "greetings fly out to", ""};
        for (const std::string& name : greetings) lines.push_back(name);
        lines.insert(lines.end(), {"", "see you next summer", "on the beach"});
        // The two extra lines leave a blank line above the text and at least one line's height for
        // the last entry. With six greetings there are 16 entries, so 1024 / 18 gives 56 pixels
        // each.
        const int width = 512, height = 1024, lineHeight = height / int(lines.size() + 2);
        TPicture coverage(width, height);
        for (size_t i = 0; i < lines.size(); ++i) {
            // An empty entry draws nothing but still uses up its index, which makes the blank
            // line.
            if (lines[i].empty()) continue;
            // The text takes at most 70% of the line height, so lines do not touch, and at most 40
            // pixels however few lines there are.
            const TPicture line = setter.Render(lines[i], std::min(lineHeight * 7 / 10, setter.FitHeight(lines[i], 480, 40)), 2);
            coverage.Stamp(line, (width - line.Width()) / 2, lineHeight * int(i + 1), {1, 1, 1});
        }
        TPicture mask = coverage;
        mask.Blur(1, false);
        TPicture picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (mask.At(x, y).R > 0.01f) picture.At(x, y) = Mix(Hex(0xFFFFFF), Hex(0xFFC890), float(y) / float(height));
        writer.Save(picture, "scroller.jpg");
        writer.Save(mask, "scroller_a.jpg");
    }

    // The explosion flip-book, "kaputt0001.jpg" with "kaputt0001.jpga" onwards.
    const int explosionFrames = FlipBookFrameCount("kaputt00");
    // File numbers start at 1 while ExplosionFrame counts from 0, hence the minus one.
    for (int frame = 1; frame <= explosionFrames; ++frame) {
        TPicture colour, mask;
        ExplosionFrame(frame - 1, explosionFrames, 256, colour, mask);
        char name[32];
        std::snprintf(name, sizeof name, "kaputt%04d.jpg", frame);
        writer.Save(colour, name);
        // Despite its different ending the mask is an ordinary JPEG, saved the same way as the
        // colour frame.
        std::snprintf(name, sizeof name, "kaputt%04d.jpga", frame);
        writer.Save(mask, name);
    }

    // The three newspaper front pages.
    NewspaperPage(writer, setter, serif, "tex_zeitung_1_klein.jpg", "Samstag, 3. Juli 1999", "HITZEWELLE AN DER KUESTE",
                  "Tausende zieht es an den Strand", 601);
    NewspaperPage(writer, setter, serif, "tex_zeitung_2_klein.jpg", "Dienstag, 18. Juli 2000", "MANOEVER IM HINTERLAND",
                  "Schuesse hallen ueber die Felder", 602);
    NewspaperPage(writer, setter, serif, "tex_zeitung_3_klein.jpg", "Freitag, 12. Juli 2002", "FLAGGE UEBER DEM MARKT",
                  "Die Jugend feiert bis in die Nacht", 603);

    // Character textures.
    struct TOutfit {
        const char* Name;
        uint32_t Skin, Shirt, Trousers, Shoes, Hair;
        // Applied to the shirt alone; 0 means plain cloth.
        float Stripes;
    };
    const TOutfit outfits[] = {
        {"skooltextur.jpg", 0xE0B090, 0xB8282C, 0x2E4A7A, 0xE8E8E8, 0x4A3020, 0},
        {"vytextur.jpg", 0xC89070, 0x3A6A3A, 0x24242A, 0x5A3A24, 0xD8C070, 0},
        {"dicker.jpg", 0xE8B898, 0xE0C040, 0x6A4A30, 0x2A2A2A, 0x1A1A1A, 6},
    };
    for (const TOutfit& outfit : outfits) {
        TPicture picture(256, 256);
        // Each band uses up one seed, five per outfit, continuing from the texture tables above.
        PaintBand(picture, kSkinBand, Hex(outfit.Skin), seed++);
        PaintBand(picture, kShirtBand, Hex(outfit.Shirt), seed++, outfit.Stripes);
        PaintBand(picture, kTrousersBand, Hex(outfit.Trousers), seed++);
        PaintBand(picture, kShoeBand, Hex(outfit.Shoes), seed++);
        PaintBand(picture, kHairBand, Hex(outfit.Hair), seed++);
        // Drawn last and down to the bottom edge, so it covers whatever the bands before it left
        // in those rows.
        picture.FillRect(0, int(kFeatureBand.Top * 256), 256, 256, Hex(0x24140F));
        writer.Save(picture, outfit.Name);
    }
    // The flag: three bands with a filled white star, in the production's own colours. The cloth
    // has a faint weave so it does not read as flat paint.
    TPicture flag(256, 256);
    std::vector<std::pair<float, float>> star;  // ten corners, alternately out and in, in pixels
    for (int k = 0; k < 10; ++k) {
        // Starting at minus a quarter turn points the first corner up, at (128, 72), because y
        // grows downwards. The corners follow every 36 degrees with radii 56 and 22 in turn.
        const float angle = -kPi / 2 + kPi * float(k) / 5, radius = k % 2 ? 22.0f : 56.0f;
        star.push_back({128 + radius * std::cos(angle), 128 + radius * std::sin(angle)});
    }
    const auto insideStar = [&](float x, float y) {
        bool inside = false;
        // Even-odd test: each edge crossed by a ray running right from the point flips the answer.
        // j trails i by one and starts at the last corner, which closes the outline.
        for (size_t i = 0, j = star.size() - 1; i < star.size(); j = i++) {
            const auto [xi, yi] = star[i];
            const auto [xj, yj] = star[j];
            // The first condition also guards the division, since an edge that passes it has yi
            // different from yj.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    };
    Paint(flag, [&](float u, float v) {
        const float weave = 0.92f + 0.08f * TileNoise(u * 128, v * 128, 128, 91);
        TColour c = v < 0.33f || v > 0.67f ? Hex(0x4A2A7A) : Hex(0xF08A20);
        // Four samples per pixel soften the star's edge.
        float cover = 0;
        // The samples lie a quarter pixel either side of the pixel's centre in both directions, so
        // cover takes steps of 0.25.
        for (int sy = 0; sy < 2; ++sy)
            for (int sx = 0; sx < 2; ++sx)
                cover += insideStar(u * 256 - 0.25f + 0.5f * float(sx), v * 256 - 0.25f + 0.5f * float(sy)) ? 0.25f : 0.0f;
        c = Mix(c, Hex(0xFFFFFF), cover);
        // The weave comes last so that it runs through the star as well as the bands.
        return Scaled(c, weave);
    });
    writer.Save(flag, "fahne.jpg");

    // The setup dialog's picture: an evening beach.
    TPicture dialog(400, 320);
    Paint(dialog, [](float u, float v) {
        if (v < 0.62f) {
            // Squaring keeps the upper sky dark and gathers the orange near the horizon: halfway
            // down it has a share of a quarter.
            const TColour c = Mix(Hex(0x1A1440), Hex(0xF07A3A), std::pow(v / 0.62f, 2.0f));
            // The sun reaches 1/9 of the picture in u and v, about 44 by 36 pixels around (272,
            // 176). It is mixed in the sky branch alone, so the horizon at row 198 cuts off its
            // lower part.
            const float sun = Clamp01(1 - std::hypot(u - 0.68f, v - 0.55f) * 9);
            return Mix(c, Hex(0xFFE8A0), sun);
        }
        if (v < 0.8f) return Mix(Hex(0x3A2A50), Hex(0x1A1830), (v - 0.62f) / 0.18f);
        return Mix(Hex(0x4A3020), Hex(0x1A120C), (v - 0.8f) / 0.2f);
    });
    // The sun's reflection: 30 strokes centred under it at x = 272, two rows apart, widening to
    // about 23 pixels. The last, at row 258, ends where the sand begins.
    for (int k = 0; k < 30; ++k) dialog.Line(272 - float(k) * 0.4f, 200 + float(k) * 2, 272 + float(k) * 0.4f, 200 + float(k) * 2, 2, Hex(0xFFD890), 0.4f);
    dialog.Line(80, 300, 100, 120, 7, Hex(0x0A0808), 1.0f);
    for (int f = 0; f < 7; ++f) {
        // Seven fronds fan over a half turn from the trunk's top at (100, 120). The added 25
        // pixels make them droop: the outer tips end at row 145, the middle one at 125.
        const float a = -kPi + kPi * float(f) / 6;
        dialog.Line(100, 120, 100 + std::cos(a) * 60, 120 + std::sin(a) * 20 + 25, 5, Hex(0x0A0808), 1.0f);
    }
    writer.Save(dialog, "dialog.jpg");
    return writer.Ok();
}
