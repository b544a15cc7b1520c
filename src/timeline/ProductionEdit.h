#pragma once
// The production's effect list as the track editor's model changes it: an effect added, duplicated,
// deleted, moved in drawing order, or given other files, another placement or fog. Each is a
// command of the one edit history (timeline/TimelineEdit), undone and redone with the key edits.
//
// Indices shift when effects come and go, so the history never keeps one: every effect of the list
// has an identity (TEffectId) for as long as the model lives, and an undo step names effects by it.
// A step of the list keeps the list before and after (identities and rows) and the tracks of every
// effect that one side lacks, which is enough to make the effect again.
//
// The model makes no effect itself: what it plays is the host's (TLiveEffects), which makes the
// live effect of a row, drops one and puts the drawn list in order. The edit session's host is the
// program's effect list; a test's makes plain track sets.
//
// Threads: one thread (the GUI thread in the program).
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "production/ProductionTable.h"
#include "timeline/Track.h"

using TEffectId = uint32_t;

// One effect of the list: who it is, what the production file says of it, and whether it is
// written as a greeting (a picture of its own name; the run of greetings loads as one step).
struct TListEntry {
    TEffectId Id = 0;
    TProductionEffect Row;
    bool Greeting = false;
    bool operator==(const TListEntry& other) const;
};
using TEffectArrangement = std::vector<TListEntry>;

// What makes, drops and orders the effects the model edits.
class TLiveEffects {
public:
    // A new live effect for `row`, not yet drawn, named after it, with its kind's tracks (names and
    // ranges), each holding one key at the value the track rests at (none: it rests at 0, held to
    // its range). It stays the host's until Drop. A file the row names and the assets lack
    // is the host's to report; the effect is made anyway.
    virtual TTrackSet* Make(const TProductionEffect& row) = 0;
    // The row's placement and fog given to an effect the host made or was given, in place.
    virtual void Place(TTrackSet& effect, const TProductionEffect& row) = 0;
    // Destroys the effect (no longer in the list the next Arrange gives).
    virtual void Drop(TTrackSet* effect) = 0;
    // The drawn list becomes `order`, each with its row (an in-scene effect's scene is the scenery
    // effect before it).
    virtual void Arrange(const std::vector<TTrackSet*>& order, const std::vector<TProductionEffect>& rows) = 0;

protected:
    ~TLiveEffects() = default;
};

// The files a kind reads (which ones, ProductionTable.h says); the others stay empty.
struct TEffectFiles {
    std::string Mesh;
    std::string Model;
    std::string Texture;
    std::string Picture;
    std::string Mask;
    int FlipBookFrameCount = 0;
};
TEffectFiles FilesOf(const TProductionEffect& row);
bool SameFiles(const TEffectFiles& a, const TEffectFiles& b);
bool SamePlacement(const TPlacement& a, const TPlacement& b);  // bit for bit but 0 and -0

// The commands of the list. Effect is the effect's index in drawing order, as for the key commands.
namespace edit {

// A new effect of `Row` (kind, name, files, placement, fog, in-scene) drawn at index At (-1: last),
// active from Start to End (tenths of a second). Its parameter file gets its kind's tracks, each
// with a key at either end of the span at the value the host made the track rest at.
struct TAddEffect {
    int At = -1;
    TProductionEffect Row;
    int32_t Start = 0;
    int32_t End = 100;
};

// A copy of the effect named `Name`, with its files, placement and tracks, drawn right after it.
struct TDuplicateEffect {
    int Effect = -1;
    std::string Name;
};

// The effect leaves the list; its parameter file stays on disk until the production is saved.
struct TDeleteEffect {
    int Effect = -1;
};

// The effect moved By places in drawing order: -1 drawn one earlier, 1 one later.
struct TMoveEffect {
    int Effect = -1;
    int By = 0;
};

// The effect's files replaced; the live effect is made again with them and keeps its tracks.
struct TSetEffectFiles {
    int Effect = -1;
    TEffectFiles Files;
};

struct TSetPlacement {
    int Effect = -1;
    TPlacement Placement;
};

// A scenery effect's exponential fog density, 0 for none.
struct TSetFog {
    int Effect = -1;
    float Density = 0;
};

// The whole list replaced by `Rows` (a recovered production file): an effect of the same name and
// kind as one in the list stays that effect (its tracks kept, its row replaced); the others go,
// and the new ones come as TAddEffect makes them.
struct TSetEffectList {
    std::vector<TProductionEffect> Rows;
};

}  // namespace edit

// The commands above change the list rather than one effect's tracks.
template <typename T>
inline constexpr bool kChangesTheList =
    std::is_same_v<T, edit::TAddEffect> || std::is_same_v<T, edit::TDuplicateEffect> ||
    std::is_same_v<T, edit::TDeleteEffect> || std::is_same_v<T, edit::TMoveEffect> ||
    std::is_same_v<T, edit::TSetEffectFiles> || std::is_same_v<T, edit::TSetPlacement> ||
    std::is_same_v<T, edit::TSetFog> || std::is_same_v<T, edit::TSetEffectList>;
