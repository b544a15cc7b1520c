// The production file's writer: the statements ReadProduction reads, one effect a line, numbers
// in the shortest form that reads back as the same float.
#include <charconv>

#include "production/Production.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A value stays a bare word unless a blank or a comment sign would cut it, or an equals sign would
// make it read as a field.
std::string Value(const std::string& text) {
    return text.find_first_of(" \t#=") == std::string::npos ? text : Quoted(text);
}

std::string Number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Vector(const TFloat3& v) { return Number(v.X) + "," + Number(v.Y) + "," + Number(v.Z); }

bool Same(const TFloat3& a, const TFloat3& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

std::string EffectLine(const TProductionEffect& effect) {
    std::string line = "effect " + Quoted(effect.Name) + " " + EffectKindName(effect.Kind);
    if (effect.InScene) line += " in-scene";
    const auto field = [&](const char* key, const std::string& value) {
        if (!value.empty()) line += std::string(" ") + key + "=" + Value(value);
    };
    field("mesh", effect.Mesh);
    field("model", effect.Model);
    field("texture", effect.Texture);
    field("picture", effect.Picture);
    field("mask", effect.Mask);
    if (effect.FlipBookFrameCount != 0) line += " frames=" + std::to_string(effect.FlipBookFrameCount);
    if (effect.FogDensity != 0) line += " fog=" + Number(effect.FogDensity);
    const TPlacement rest{};
    if (!Same(effect.Placement.Position, rest.Position)) line += " position=" + Vector(effect.Placement.Position);
    if (!Same(effect.Placement.Rotation, rest.Rotation)) line += " rotation=" + Vector(effect.Placement.Rotation);
    if (!Same(effect.Placement.Scale, rest.Scale)) line += " scale=" + Vector(effect.Placement.Scale);
    return line + "\n";
}

}  // namespace

std::string WriteProduction(const TProduction& production) {
    std::string text = "module " + Value(production.MusicModule) + "\n";
    text += "fade " + Number(production.FadeStartSeconds) + "\n";
    text += "end " + Number(production.EndSeconds) + "\n";
    for (size_t i = 0; i < production.Effects.size(); ++i) {
        if (i >= production.GreetingsAt && i < production.GreetingsAt + production.Greetings.size()) {
            text += "greeting " + Quoted(production.Effects[i].Name) + "\n";
            continue;
        }
        text += EffectLine(production.Effects[i]);
    }
    return text;
}
