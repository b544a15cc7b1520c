// The production file's reader: one statement per line, tokens separated by blanks, "#" to the end
// of the line a comment. Every check names the line and the field, and nothing grows past the
// limits in Production.h.
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "common/FloatText.h"
#include "production/Production.h"

namespace {

// For mesh=ship the key is "mesh" and the text "ship". A quoted word looks the same as a bare one,
// with an empty key, so later checks need not care about quotes.
struct TToken {
    std::string Key;   // before "=", empty for a plain word
    std::string Text;  // the word, or the value after "="
};

// Carries only the field and the reason. The helpers throw it without knowing where they are in
// the file; ReadProduction catches it and adds the file name and line number.
class TLineError {
public:
    TLineError(std::string field, std::string what) : Field(std::move(field)), What(std::move(what)) {}
    std::string Field;
    std::string What;
};

// Lines are split at "\n" alone, so the "\r" of a CRLF line end has to count as a blank or it
// would stick to the last token.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
// would be taken for control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Reads a quoted text starting at the opening quote; no escapes, no quote inside.
std::string ReadQuoted(std::string_view line, size_t& at, const std::string& field) {
    // With the opening quote at 0, the line "a b" in quotes has its closing quote at 4, giving 3
    // bytes of text and leaving the position at 5.
    const size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) throw TLineError(field, "quoted text without its closing quote");
    std::string text(line.substr(at + 1, close - at - 1));
    at = close + 1;
    if (at < line.size() && !IsBlank(line[at]) && line[at] != '#')
        throw TLineError(field, "no blank after the closing quote");
    return text;
}

// Splits one line from left to right. Each pass of the loop takes one token or throws, and a blank
// or comment line gives an empty list, which ReadProduction skips.
std::vector<TToken> Tokens(std::string_view line) {
    std::vector<TToken> tokens;
    size_t at = 0;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size() || line[at] == '#') break;
        TToken token;
        if (line[at] == '"') {
            token.Text = ReadQuoted(line, at, "line");
        } else {
            // A word stops at "=", since only then is it known to be a key, and at "#", so a
            // comment may follow a word without a blank.
            const size_t start = at;
            while (at < line.size() && !IsBlank(line[at]) && line[at] != '#' && line[at] != '"' && line[at] != '=') ++at;
            std::string word(line.substr(start, at - start));
            if (at < line.size() && line[at] == '=') {
                ++at;
                token.Key = word;
                if (token.Key.empty()) throw TLineError("line", "\"=\" without a field name before it");
                // A quoted value may hold blanks and "#", and may be empty here; where an empty
                // value is wrong, the field's own check refuses it.
                if (at < line.size() && line[at] == '"') {
                    token.Text = ReadQuoted(line, at, token.Key);
                } else {
                    // Unlike the word scan above, this one runs past "=", so a=b=c gives the key
                    // "a" and the value "b=c".
                    const size_t valueStart = at;
                    while (at < line.size() && !IsBlank(line[at]) && line[at] != '#' && line[at] != '"') ++at;
                    token.Text = std::string(line.substr(valueStart, at - valueStart));
                    if (token.Text.empty()) throw TLineError(token.Key, "no value after \"=\"");
                }
            } else {
                if (at < line.size() && line[at] == '"') throw TLineError("line", "a quote inside a word");
                token.Text = std::move(word);
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// A name or an asset name: it becomes a file name beside the other assets, so it stays inside the
// data folder and means the same on every system.
std::string CheckName(const std::string& text, const std::string& field) {
    if (text.empty()) throw TLineError(field, "empty");
    if (text.size() > kMaxProductionNameBytes)
        throw TLineError(field, "longer than " + std::to_string(kMaxProductionNameBytes) + " bytes");
    for (char c : text) {
        if (IsControl(c)) throw TLineError(field, "a control character in \"" + text + "\"");
        // Besides both kinds of slash, the colon is refused because Windows reads it as part of a
        // drive or stream name.
        if (c == '/' || c == '\\' || c == ':') throw TLineError(field, "\"" + text + "\" is not a plain file name");
    }
    // Only the whole names are special: with separators refused above, dots inside a longer name
    // cannot lead out of the folder.
    if (text == "." || text == "..") throw TLineError(field, "\"" + text + "\" is not a plain file name");
    return text;
}

// Infinities and NaN are refused here, so the range checks made later on fog, fade and end compare
// ordinary numbers.
float Number(const std::string& text, const std::string& field) {
    float value = 0;
    if (!ParseFloatText(text, value) || !std::isfinite(value))
        throw TLineError(field, "\"" + text + "\" is not a number");
    return value;
}

TFloat3 Vector(const std::string& text, const std::string& field) {
    float parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The last part runs to the end of the text. For "1,2,3" the commas are found at 1 and 3
        // and the third part ends at 5; with "1,2" the second search fails and the field is
        // refused.
        const size_t comma = i < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos) throw TLineError(field, "\"" + text + "\" is not three numbers x,y,z");
        parts[i] = Number(text.substr(start, comma - start), field);
        start = comma + 1;
    }
    return {parts[0], parts[1], parts[2]};
}

// The file fields each kind reads, and which of them it needs.
struct TKindFields {
    // FieldsOf fills these by position: seven flags for what is read, then six for what is needed.
    // A flag added or moved here shifts the meaning of each of its lists. Fog has no second flag
    // because it is optional.
    bool Mesh, Model, Texture, Picture, Mask, Frames, Fog;  // read
    bool NeedsMesh, NeedsModel, NeedsTexture, NeedsPicture, NeedsMask, NeedsFrames;
};

// A field may be read without being needed: motion-blur can do without its texture and picture
// without its mask, while flip-book needs picture, mask and frames.
TKindFields FieldsOf(TEffectKind kind) {
    switch (kind) {
        case TEffectKind::Scenery: return {true, false, false, false, false, false, true, true, false, false, false, false, false};
        case TEffectKind::Water:
        case TEffectKind::Shot: return {true, false, false, false, false, false, false, true, false, false, false, false, false};
        case TEffectKind::MotionBlur: return {true, false, true, false, false, false, false, true, false, false, false, false, false};
        case TEffectKind::Character: return {false, true, true, false, false, false, false, false, true, true, false, false, false};
        case TEffectKind::Picture: return {false, false, false, true, true, false, false, false, false, false, true, false, false};
        case TEffectKind::FlipBook: return {false, false, false, true, true, true, false, false, false, false, true, true, true};
        case TEffectKind::Camera:
        case TEffectKind::Jet:
        case TEffectKind::Fire: break;
    }
    // All flags false: these kinds take no file, frames or fog field, but still accept in-scene
    // and the placement fields, which ReadEffect does not check against the kind.
    return {};
}

// Token 0 is the statement word, 1 the name, 2 the kind, and the rest are fields in any order.
// sceneMade tells whether an earlier line made a scenery effect.
TProductionEffect ReadEffect(const std::vector<TToken>& tokens, bool sceneMade) {
    if (tokens.size() < 2 || !tokens[1].Key.empty()) throw TLineError("name", "missing");
    TProductionEffect effect;
    effect.Name = CheckName(tokens[1].Text, "name");
    if (tokens.size() < 3 || !tokens[2].Key.empty()) throw TLineError("kind", "missing");
    const std::optional<TEffectKind> kind = FindEffectKind(tokens[2].Text);
    if (!kind) throw TLineError("kind", "unknown kind \"" + tokens[2].Text + "\"");
    effect.Kind = *kind;
    const TKindFields fields = FieldsOf(effect.Kind);
    const std::string kindName = EffectKindName(effect.Kind);
    std::set<std::string> seen;
    for (size_t i = 3; i < tokens.size(); ++i) {
        const TToken& token = tokens[i];
        const std::string field = token.Key.empty() ? token.Text : token.Key;
        // A bare word is entered under its own text, so a repeated in-scene is caught just like a
        // repeated mesh=.
        if (!seen.insert(field).second) throw TLineError(field, "given twice");
        // Builds the error without throwing it, so that each branch below visibly ends in its own
        // throw.
        const auto refuse = [&] { return TLineError(field, "not read by a " + kindName + " effect"); };
        if (token.Key.empty()) {
            if (token.Text != "in-scene") throw TLineError(field, "unknown field");
            if (!sceneMade) throw TLineError(field, "no scenery effect before it to be its scene");
            effect.InScene = true;
        } else if (field == "mesh") {
            if (!fields.Mesh) throw refuse();
            effect.Mesh = CheckName(token.Text, field);
        } else if (field == "model") {
            if (!fields.Model) throw refuse();
            effect.Model = CheckName(token.Text, field);
        } else if (field == "texture") {
            if (!fields.Texture) throw refuse();
            effect.Texture = CheckName(token.Text, field);
        } else if (field == "picture") {
            if (!fields.Picture) throw refuse();
            effect.Picture = CheckName(token.Text, field);
        } else if (field == "mask") {
            if (!fields.Mask) throw refuse();
            effect.Mask = CheckName(token.Text, field);
        } else if (field == "frames") {
            if (!fields.Frames) throw refuse();
            int frames = 0;
            const char* end = token.Text.data() + token.Text.size();
            // from_chars reports overflow as an error and stops at the first character that is no
            // digit, so "12x" is caught by stop differing from end.
            const auto [stop, error] = std::from_chars(token.Text.data(), end, frames);
            if (error != std::errc() || stop != end || frames < 1 || frames > kMaxFlipBookFrameCount)
                throw TLineError(field, "\"" + token.Text + "\" is not a count from 1 to " +
                                            std::to_string(kMaxFlipBookFrameCount));
            effect.FlipBookFrameCount = frames;
        } else if (field == "fog") {
            if (!fields.Fog) throw refuse();
            effect.FogDensity = Number(token.Text, field);
            if (effect.FogDensity < 0) throw TLineError(field, "negative");
        } else if (field == "position") {
            effect.Placement.Position = Vector(token.Text, field);
        } else if (field == "rotation") {
            effect.Placement.Rotation = Vector(token.Text, field);
        } else if (field == "scale") {
            effect.Placement.Scale = Vector(token.Text, field);
        } else {
            throw TLineError(field, "unknown field");
        }
    }
    // Runs after the loop because the fields come in any order. An empty string can only mean the
    // field was not given, since CheckName refuses empty values.
    const auto need = [&](bool needed, const std::string& value, const char* field) {
        if (needed && value.empty()) throw TLineError(field, std::string("missing (a ") + kindName + " effect needs it)");
    };
    need(fields.NeedsMesh, effect.Mesh, "mesh");
    need(fields.NeedsModel, effect.Model, "model");
    need(fields.NeedsTexture, effect.Texture, "texture");
    need(fields.NeedsPicture, effect.Picture, "picture");
    need(fields.NeedsMask, effect.Mask, "mask");
    // Zero stands for not given, as a count that was read is at least 1.
    if (fields.NeedsFrames && effect.FlipBookFrameCount == 0)
        throw TLineError("frames", "missing (a " + kindName + " effect needs it)");
    return effect;
}

}  // namespace

// Reads line by line into one production, then checks what only the whole file can show: required
// statements and the order of the times. Any error throws, so a caller never gets a half-read
// production.
TProduction ReadProduction(std::string_view text, const std::string& fileName) {
    if (text.size() > kMaxProductionFileBytes)
        throw TProductionError(fileName + ": larger than " + std::to_string(kMaxProductionFileBytes) + " bytes");
    TProduction production;
    // Marks that no greeting has been seen. Zero would not do, as a run may start at index 0; the
    // mark is replaced by the effect count before returning.
    production.GreetingsAt = std::string::npos;
    // Optional rather than zero, because a fade of 0 is a valid value and must differ from a
    // missing one.
    std::optional<float> fade, end;
    std::map<std::string, size_t> nameLines;
    bool sceneMade = false;
    size_t lineNumber = 0;
    size_t greetingsLine = 0;
    size_t at = 0;
    // Effects and greetings share one set of names. It has to run before the effect is added: with
    // 1024 effects in place the next one is refused before the list grows.
    const auto addName = [&](const std::string& name, const char* field) {
        const auto [where, added] = nameLines.emplace(name, lineNumber);
        if (!added)
            throw TLineError(field, "\"" + name + "\" named twice (first on line " + std::to_string(where->second) + ")");
        if (production.Effects.size() >= kMaxProductionEffects)
            throw TLineError("effects", "more than " + std::to_string(kMaxProductionEffects));
    };
    while (at < text.size()) {
        ++lineNumber;
        const size_t newline = text.find('\n', at);
        const std::string_view line = text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
        // Stepping past the newline means a final newline adds no extra empty line, and a last
        // line without one is still read.
        at = newline == std::string_view::npos ? text.size() : newline + 1;
        try {
            if (line.size() > kMaxProductionLineBytes)
                throw TLineError("line", "longer than " + std::to_string(kMaxProductionLineBytes) + " bytes");
            const std::vector<TToken> tokens = Tokens(line);
            // The line was already counted above, so blank and comment lines keep the reported
            // line numbers right.
            if (tokens.empty()) continue;
            const std::string& statement = tokens[0].Text;
            if (!tokens[0].Key.empty()) throw TLineError("line", "starts with a field, not a statement");
            // Returns a reference into this line's tokens, which is good only until the next line
            // is read.
            const auto single = [&](const char* field) -> const std::string& {
                if (tokens.size() != 2 || !tokens[1].Key.empty()) throw TLineError(field, "needs exactly one value");
                return tokens[1].Text;
            };
            if (statement == "module") {
                // An empty name can serve as "not given yet" because CheckName never lets one
                // through.
                if (!production.MusicModule.empty()) throw TLineError("module", "given twice");
                production.MusicModule = CheckName(single("module"), "module");
            } else if (statement == "fade") {
                if (fade) throw TLineError("fade", "given twice");
                fade = Number(single("fade"), "fade");
            } else if (statement == "end") {
                if (end) throw TLineError("end", "given twice");
                end = Number(single("end"), "end");
            } else if (statement == "effect") {
                TProductionEffect effect = ReadEffect(tokens, sceneMade);
                addName(effect.Name, "name");
                // Set only after the effect was read, so a scenery effect cannot be in-scene on
                // the strength of itself.
                sceneMade = sceneMade || effect.Kind == TEffectKind::Scenery;
                production.Effects.push_back(std::move(effect));
            } else if (statement == "greeting") {
                // A greeting is a picture of its own name and its mask; a run of them loads as one
                // step, and a production has one run.
                const bool inRun = !production.Effects.empty() && production.GreetingsAt != std::string::npos &&
                                   production.GreetingsAt + production.Greetings.size() == production.Effects.size();
                // A run is open while its greetings are the tail of the effects. With the first at
                // index 4 and two greetings, 4 + 2 matches 6 effects; one further effect makes 7,
                // and the next greeting is refused.
                if (production.GreetingsAt != std::string::npos && !inRun)
                    throw TLineError("greeting", "a second run of greetings (line " + std::to_string(greetingsLine) + " began the first)");
                const std::string name = CheckName(single("greeting"), "greeting");
                addName(name, "greeting");
                if (!inRun) {
                    production.GreetingsAt = production.Effects.size();
                    greetingsLine = lineNumber;
                } else {
                    // The last effect is the previous greeting here, so this must come before the
                    // new one is added. It leaves the step's end to the last of the run, and
                    // ProductionLoadStepCount counts the run no more than once.
                    production.Effects.back().EndsLoadStep = false;
                }
                production.Greetings.push_back(name);
                // A greeting "anna" shows anna_s.jpg through the mask anna_m.jpg. The suffixes are
                // added after the name was checked.
                production.Effects.push_back({.Name = name, .Kind = TEffectKind::Picture, .Picture = name + "_s.jpg",
                                              .Mask = name + "_m.jpg"});
            } else {
                throw TLineError("line", "unknown statement \"" + statement + "\"");
            }
        } catch (const TLineError& error) {
            throw TProductionError(fileName + ":" + std::to_string(lineNumber) + ": " + error.Field + ": " + error.What);
        }
    }
    // These errors concern the whole file, so they name no line.
    const auto missing = [&](const char* field) {
        return TProductionError(fileName + ": " + field + ": missing");
    };
    if (production.MusicModule.empty()) throw missing("module");
    if (!fade) throw missing("fade");
    if (!end) throw missing("end");
    if (production.Effects.empty()) throw missing("effect");
    if (!(*end > 0)) throw TProductionError(fileName + ": end: not after the start");
    // Both ends are allowed: with an end of 120, fades of 0 and 120 pass and 121 is refused.
    if (*fade < 0 || *fade > *end) throw TProductionError(fileName + ": fade: not between the start and the end");
    production.FadeStartSeconds = *fade;
    production.EndSeconds = *end;
    if (production.GreetingsAt == std::string::npos) production.GreetingsAt = production.Effects.size();
    return production;
}
