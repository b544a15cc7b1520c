#pragma once
// The MD3 characters and the layout of their texture pictures.
#include <string>

// Bands of a character texture, as texture coordinate t measured from the picture's top edge
// (the model format's convention). The picture generator paints each band, the model generator
// maps each body part into its band.
struct TAtlasBand {
    float Top, Bottom;
};
inline constexpr TAtlasBand kSkinBand{0.0f, 0.25f};
inline constexpr TAtlasBand kShirtBand{0.25f, 0.5f};
inline constexpr TAtlasBand kTrousersBand{0.5f, 0.75f};
inline constexpr TAtlasBand kShoeBand{0.75f, 0.875f};
inline constexpr TAtlasBand kHairBand{0.875f, 0.96875f};
// Eyes and mouth: one dark strip, eight rows of a 256-row picture.
inline constexpr TAtlasBand kFeatureBand{0.96875f, 1.0f};

// Writes every character model into the folder; false with a message on standard error when a file
// cannot be written.
bool WriteCharacters(const std::string& folder);
