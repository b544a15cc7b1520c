#pragma once
// Every picture of the production: scenery and model textures, text plates and their masks, the
// greetings, filters and fades, the explosion flip-book, the newspaper pages, the end scroller and
// the setup dialog's picture.
#include <string>

#include "ContentNames.h"
#include "Picture.h"

// A tileable texture of the given kind.
TPicture PaintSurface(TSurface surface, int size, uint32_t seed);

// The plates' text is set in two faces: the content font, and a bold serif for the titles.
inline constexpr const char* kDefaultSerifFontName = "DejaVuSerif-Bold.ttf";
// The serif face looked for when none is named: kDefaultSerifFontName beside the content font.
std::string DefaultSerifFontFile(const std::string& fontFile);

// Writes all pictures into the folder; false with a message on standard error when one fails.
bool WritePictures(const std::string& folder, const std::string& fontFile, const std::string& serifFile);
