/*
 * Carries out the text commands that read or change the production's effect list and answers each
 * with one string, "ok ..." or "error: ...". A verb's word count is checked first, then names,
 * numbers and FIELD=VALUE words are turned into an edit command, which session.Apply accepts or
 * refuses. ReadFields checks which fields are given and ApplyFields writes their values into a
 * row. The helpers return an empty string for success and the reason otherwise, so a failed word
 * ends the command before anything is applied.
 */
#include "shell/EffectListVerbs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "common/QuotedText.h"
#include "production/Production.h"
#include "shell/EditMode.h"

namespace {

std::string KindList() {
    std::string list;
    for (const TEffectKindName& kind : kEffectKindNames) list += (list.empty() ? "" : ", ") + std::string(kind.Name);
    return list;
}

// The effect's line as the production file writes it, without its "effect " word.
std::string EffectLine(const TTimelineEdit& model, int effect) {
    // The production writer itself makes the line, so the answer keeps to the file's format. It is
    // given a copy holding this one effect and no greetings, and the model is left as it was.
    TProduction one = model.Production();
    one.Effects = {model.Row(effect)};
    one.Greetings.clear();
    one.GreetingsAt = 1;
    std::string text = WriteProduction(one);
    // The newline in the search ties the match to the start of a line, so "effect " inside other
    // text is passed over. The 8 skipped below are the newline, the six letters and the space. If
    // nothing is found the answer is empty.
    const size_t at = text.find("\neffect ");
    text = at == std::string::npos ? std::string() : text.substr(at + 8);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The FIELD=VALUE words of a command, each once, from words[first] on; `in-scene` stands alone.
struct TFields {
    std::map<std::string, std::string> Values;
    bool InScene = false;
};

// Returns the reason for the first word refused, or an empty string. Values are kept as text here
// and are not checked until ApplyFields or the caller reads them.
std::string ReadFields(const std::vector<std::string>& words, size_t first, const std::vector<std::string>& allowed,
                       TFields& fields) {
    for (size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "in-scene") {
            if (std::find(allowed.begin(), allowed.end(), word) == allowed.end()) return "in-scene is not a field here";
            fields.InScene = true;
            continue;
        }
        // The first '=' divides the word, so a value may hold more of them: "mask=a=b" gives
        // "a=b". "mask=" gives an empty value, while "=a" has no key and is refused.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) return "not FIELD=VALUE: " + word;
        const std::string key = word.substr(0, equals);
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return "unknown field " + QuotedText(key);
        // emplace does not replace an entry that is there, and its false result is what shows a
        // repeated field.
        if (!fields.Values.emplace(key, word.substr(equals + 1)).second) return key + " given twice";
    }
    return {};
}

// For "1,2.5,-3" the commas at 1 and 5 give "1", "2.5" and "-3". The third part runs to the end of
// the text, so anything after another comma goes to readNumber with it. The vector is written only
// once all three are read.
std::string Vector(const std::string& text, TFloat3& vector, TProtocolNumberReader readNumber) {
    double parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = i < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !readNumber(text.substr(start, comma - start), parts[i]))
            return "not three numbers x,y,z: " + text;
        start = comma + 1;
    }
    vector = {float(parts[0]), float(parts[1]), float(parts[2])};
    return {};
}

// Files and placement from the fields given; what is not given stays as `row` has it.
std::string ApplyFields(const TFields& fields, TProductionEffect& row, TProtocolNumberReader readNumber) {
    // The map goes through its keys in alphabetical order, so with both fog and scale wrong it is
    // fog that is reported, whichever came first in the command. A failure can leave row partly
    // changed, so callers pass a row of their own and drop it on an error.
    for (const auto& [key, value] : fields.Values) {
        if (key == "mesh") row.Mesh = value;
        else if (key == "model") row.Model = value;
        else if (key == "texture") row.Texture = value;
        else if (key == "picture") row.Picture = value;
        else if (key == "mask") row.Mask = value;
        else if (key == "frames") {
            int frames = 0;
            const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
            // from_chars stops at the first character it cannot use, so "12x" reads 12 but stops
            // early and is refused. An empty value is refused through the error code.
            if (error != std::errc() || stop != value.data() + value.size()) return "not a count: " + value;
            row.FlipBookFrameCount = frames;
        } else if (key == "fog") {
            double density = 0;
            if (!readNumber(value, density)) return "not a number: " + value;
            row.FogDensity = float(density);
        } else if (key == "position" || key == "rotation" || key == "scale") {
            TFloat3& vector = key == "position" ? row.Placement.Position
                              : key == "rotation" ? row.Placement.Rotation
                                                  : row.Placement.Scale;
            if (auto why = Vector(value, vector, readNumber); !why.empty()) return why;
        }
    }
    return {};
}

// These lists decide what ReadFields lets through. A field added here also needs a branch in
// ApplyFields, which passes over a key it does not know without a word.
const std::vector<std::string> kFileFields = {"mesh", "model", "texture", "picture", "mask", "frames"};
const std::vector<std::string> kPlacementFields = {"position", "rotation", "scale"};

// Seconds with at most one decimal, as the parameter file keeps tenths.
bool Tenths(const std::string& word, int32_t& tenths, std::string& error, TProtocolNumberReader readNumber) {
    double seconds = 0;
    if (!readNumber(word, seconds)) {
        error = "not a number: " + word;
        return false;
    }
    const double value = std::round(seconds * 10);
    // 12.3 gives 123 and passes, while 12.34 gives 123.4, which is 0.4 from the nearest whole
    // tenth, and is refused. The small tolerance allows for decimals that a double cannot hold
    // exactly. The limit of 2e9 keeps the conversion to int32_t in range.
    if (std::fabs(value - seconds * 10) > 1e-6 || std::fabs(value) > 2e9) {
        error = "start and end are kept in tenths of a second";
        return false;
    }
    tenths = int32_t(value);
    return true;
}

// The text for success is built by the caller before this is called, even when the change was
// refused. That is why callers ask result.Ok before they use result.Effect or read the effect's
// line for it.
std::string Tell(const TEditResult& result, const std::string& ok) {
    if (!result.Ok) return "error: " + result.Error;
    return result.Changed ? ok : ok + ", unchanged";
}

}  // namespace

// words needs at least the verb in it. An empty optional means the verb is none of these, which
// lets the caller tell it from a command that failed.
std::optional<std::string> ExecuteEffectListVerb(TEditSession& session, const std::vector<std::string>& words,
                                                 TProtocolNumberReader readNumber) {
    const std::string& verb = words[0];
    const TTimelineEdit& model = session.Model();
    // The bounds count the words after the verb, hence the + 1 on both sides.
    const auto usage = [&](size_t least, size_t most, const char* text) -> std::string {
        if (words.size() < least + 1 || words.size() > most + 1) return std::string("error: usage: ") + text;
        return {};
    };
    int effect = -1;
    // Sets effect as well as returning the error, so the branches below can use the index once
    // this came back empty.
    const auto find = [&](const std::string& name) -> std::string {
        effect = model.FindEffect(name);
        return effect < 0 ? "error: no effect " + QuotedText(name) : std::string();
    };
    // Places are told from 1. The count is read at the call, so after an Apply it is the new one.
    const auto position = [&](int e) {
        return std::to_string(e + 1) + " of " + std::to_string(model.EffectCount());
    };

    if (verb == "effects") {
        if (auto why = usage(0, 0, "effects"); !why.empty()) return why;
        std::string answer = "ok " + std::to_string(model.EffectCount());
        for (int e = 0; e < model.EffectCount(); ++e) answer += " " + QuotedText(model.Effect(e).Name);
        return answer;
    }
    if (verb == "effect") {
        if (auto why = usage(1, 1, "effect \"EFFECT\""); !why.empty()) return why;
        if (auto why = find(words[1]); !why.empty()) return why;
        // The line comes from the production's row, so a session without a production is turned
        // away before EffectLine asks for it.
        if (!model.EditsProduction()) return "error: the effect list cannot be read here (no production)";
        return "ok " + position(effect) + " " + EffectLine(model, effect);
    }
    if (verb == "add-effect") {
        if (auto why = usage(4, 20, "add-effect \"NAME\" KIND START END [at=N] [in-scene] [FIELD=VALUE ...]"); !why.empty())
            return why;
        TProductionEffect row;
        row.Name = words[1];
        const std::optional<TEffectKind> kind = FindEffectKind(words[2]);
        if (!kind) return "error: unknown kind " + QuotedText(words[2]) + " (" + KindList() + ")";
        row.Kind = *kind;
        edit::TAddEffect add;
        std::string error;
        // The || stops at the first bad time, so error holds the reason for that one.
        if (!Tenths(words[3], add.Start, error, readNumber) || !Tenths(words[4], add.End, error, readNumber)) return "error: " + error;
        std::vector<std::string> allowed = kFileFields;
        allowed.insert(allowed.end(), kPlacementFields.begin(), kPlacementFields.end());
        allowed.insert(allowed.end(), {"fog", "in-scene", "at"});
        TFields fields;
        if (auto why = ReadFields(words, 5, allowed, fields); !why.empty()) return "error: " + why;
        if (const auto at = fields.Values.find("at"); at != fields.Values.end()) {
            double place = 0;
            // With 5 effects the places 1 to 6 are taken, 6 being after the last; 2.5, 0 and 7 are
            // refused. The command counts from 0, so at=1 becomes index 0. Without the field,
            // add.At keeps its default.
            if (!readNumber(at->second, place) || place != std::floor(place) || place < 1 ||
                place > model.EffectCount() + 1)
                return "error: at: a place from 1 to " + std::to_string(model.EffectCount() + 1);
            add.At = int(place) - 1;
            fields.Values.erase(at);
        }
        row.InScene = fields.InScene;
        if (auto why = ApplyFields(fields, row, readNumber); !why.empty()) return "error: " + why;
        add.Row = row;
        const TEditResult result = session.Apply(add);
        return Tell(result, "ok added " + QuotedText(row.Name) + " " + (result.Ok ? position(result.Effect) : ""));
    }
    if (verb == "duplicate-effect") {
        if (auto why = usage(2, 2, "duplicate-effect \"EFFECT\" \"NEW NAME\""); !why.empty()) return why;
        if (auto why = find(words[1]); !why.empty()) return why;
        const TEditResult result = session.Apply(edit::TDuplicateEffect{effect, words[2]});
        return Tell(result, "ok duplicated as " + QuotedText(words[2]) + " " + (result.Ok ? position(result.Effect) : ""));
    }
    if (verb == "delete-effect") {
        if (auto why = usage(1, 1, "delete-effect \"EFFECT\""); !why.empty()) return why;
        if (auto why = find(words[1]); !why.empty()) return why;
        const TEditResult result = session.Apply(edit::TDeleteEffect{effect});
        // The name comes from the command's words because the effect is gone by now, and the count
        // is the one after the deletion.
        return Tell(result, "ok deleted " + QuotedText(words[1]) + ", " + std::to_string(model.EffectCount()) + " effects");
    }
    if (verb == "move-effect") {
        if (auto why = usage(2, 2, "move-effect \"EFFECT\" up|down"); !why.empty()) return why;
        if (words[2] != "up" && words[2] != "down") return "error: up or down, not " + words[2];
        if (auto why = find(words[1]); !why.empty()) return why;
        const TEditResult result = session.Apply(edit::TMoveEffect{effect, words[2] == "up" ? -1 : 1});
        return Tell(result, "ok moved " + QuotedText(words[1]) + " to " + (result.Ok ? position(result.Effect) : ""));
    }
    if (verb == "set-files" || verb == "set-placement") {
        const bool files = verb == "set-files";
        // Seven words are the effect's name and six fields, as many as kFileFields has. For a
        // placement, ReadFields refuses what goes beyond its three, as unknown or given twice.
        if (auto why = usage(2, 7, files ? "set-files \"EFFECT\" FIELD=VALUE ... (mesh, model, texture, picture, mask, frames)"
                                         : "set-placement \"EFFECT\" FIELD=X,Y,Z ... (position, rotation, scale)");
            !why.empty())
            return why;
        if (auto why = find(words[1]); !why.empty()) return why;
        if (!model.EditsProduction()) return "error: the effect list cannot be changed here (no production to change)";
        TFields fields;
        if (auto why = ReadFields(words, 2, files ? kFileFields : kPlacementFields, fields); !why.empty())
            return "error: " + why;
        // The command carries the whole set of files or the whole placement, so it starts from a
        // copy of what the effect has. With only texture=a.png given, the other five file fields
        // go back unchanged.
        TProductionEffect row = model.Row(effect);
        if (auto why = ApplyFields(fields, row, readNumber); !why.empty()) return "error: " + why;
        const TEditResult result = files ? session.Apply(edit::TSetEffectFiles{effect, FilesOf(row)})
                                         : session.Apply(edit::TSetPlacement{effect, row.Placement});
        // The line is read from the model after the change, so the answer shows what the effect
        // has now and not merely the words given.
        return Tell(result, "ok " + (result.Ok ? EffectLine(model, effect) : std::string()));
    }
    if (verb == "set-fog") {
        if (auto why = usage(2, 2, "set-fog \"EFFECT\" DENSITY"); !why.empty()) return why;
        double density = 0;
        // The density is read before the effect is looked up, so with both wrong the number is
        // what gets reported.
        if (!readNumber(words[2], density)) return "error: not a number: " + words[2];
        if (auto why = find(words[1]); !why.empty()) return why;
        const TEditResult result = session.Apply(edit::TSetFog{effect, float(density)});
        return Tell(result, "ok " + (result.Ok ? EffectLine(model, effect) : std::string()));
    }
    return std::nullopt;
}
