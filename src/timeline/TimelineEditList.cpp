// The track editor's model, its part over the production's effect list: the list commands, their
// check against the production file's reader, and the live list made to match after each step
// (declared in timeline/TimelineEdit.h, the commands in timeline/ProductionEdit.h).
#include <algorithm>
#include <cmath>
#include <set>

#include "timeline/TimelineEdit.h"
#include "timeline/TrackCheck.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A row the live effect cannot follow in place: another kind, other files.
bool NeedsRemaking(const TProductionEffect& before, const TProductionEffect& after) {
    // A change of name, placement or fog density alone gives false here: Rearrange carries those
    // over to the effect that is already there.
    return before.Kind != after.Kind || !SameFiles(FilesOf(before), FilesOf(after));
}

// What a greeting line reads as; a row still so may be written as one.
bool GreetingForm(const TProductionEffect& row) {
    // ProductionOf writes a greeting as its name alone, so each field tested here must hold just
    // what the name gives: a row named hello needs hello_s.jpg and hello_m.jpg. Any other value
    // would be lost in the file.
    return row.Kind == TEffectKind::Picture && !row.InScene && row.Picture == row.Name + "_s.jpg" &&
           row.Mask == row.Name + "_m.jpg" && SamePlacement(row.Placement, TPlacement{}) && row.FogDensity == 0 &&
           row.Mesh.empty() && row.Model.empty() && row.Texture.empty() && row.FlipBookFrameCount == 0;
}

void RestoreInto(TTrackSet& set, const TEffectTracksState& state) {
    set.StartTime = state.StartTime;
    set.EndTime = state.EndTime;
    // When the two sides differ in their number of tracks, the surplus on either side is passed
    // over.
    const int count = std::min(set.Parameters.Count(), int(state.Tracks.size()));
    for (int t = 0; t < count; ++t) {
        TEffectParameter& track = set.Parameters.Items(t);
        const auto& keys = state.Tracks[size_t(t)];
        track.TrackStart = keys.TrackStart;
        track.TrackEnd = keys.TrackEnd;
        const int keyCount = int(std::min<size_t>(keys.Keys.size(), size_t(kMaxKeyCount)));
        track.KeyCount = keyCount;
        // Keys start at slot 1, with a copy at each end: three keys go to slots 1 to 3, then slot
        // 0 repeats the first and slot 4 the last. With no keys the end slots stay as they are.
        for (int k = 0; k < keyCount; ++k) track.Keys[size_t(k) + 1] = keys.Keys[size_t(k)];
        if (keyCount > 0) {
            track.Keys[0] = track.Keys[1];
            track.Keys[size_t(keyCount) + 1] = track.Keys[size_t(keyCount)];
        }
        track.Smooth = keys.Smooth;
    }
}

// The production reader's line says where in the file; the editor's list has no lines.
std::string WithoutPlace(const std::string& message) {
    const std::string prefix = std::string(kProductionFileName) + ":";
    if (message.compare(0, prefix.size(), prefix) != 0) return message;
    // From "FILE:12: bad row" the walk passes the digits, one colon and the blanks, and "bad row"
    // is left.
    size_t at = prefix.size();
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
    if (at < message.size() && message[at] == ':') ++at;
    while (at < message.size() && message[at] == ' ') ++at;
    return message.substr(at);
}

}  // namespace

TTimelineEdit::TTimelineEdit(std::vector<TTrackSet*> effects, const TProduction& production, TLiveEffects* live)
    : TTimelineEdit(std::move(effects)) {
    // An early return leaves live_ unset here, and ApplyToList refuses list commands without it.
    // Names are compared index by index because list_, effects_ and production.Effects are used as
    // parallel arrays below.
    if (!live || production.Effects.size() != effects_.size()) return;
    for (size_t e = 0; e < effects_.size(); ++e)
        if (production.Effects[e].Name != effects_[e]->Name) return;
    production_ = production;
    // Rows and greetings live in list_ from here on; production_ keeps the remaining fields, and
    // ProductionOf puts the two together again.
    production_.Effects.clear();
    production_.Greetings.clear();
    for (size_t e = 0; e < effects_.size(); ++e) {
        list_[e].Row = production.Effects[e];
        list_[e].Greeting = e >= production.GreetingsAt && e < production.GreetingsAt + production.Greetings.size();
    }
    savedList_ = list_;
    live_ = live;
    latestEnd_ = LatestEffectEnd(production.EndSeconds);
}

int TTimelineEdit::FindId(TEffectId id) const {
    for (size_t e = 0; e < list_.size(); ++e)
        if (list_[e].Id == id) return int(e);
    return -1;
}

// Works from the list it is given, not from list_, so ListFault can try a list before anything
// live is changed to match it.
TProduction TTimelineEdit::ProductionOf(const TEffectArrangement& list) const {
    TProduction production = production_;
    production.Effects.clear();
    production.Greetings.clear();
    production.GreetingsAt = list.size();
    // The first run of greetings is written as greeting lines, any later one as picture lines (a
    // production has one run).
    for (size_t e = 0; e < list.size(); ++e) {
        if (!list[e].Greeting) continue;
        production.GreetingsAt = e;
        // For greeting marks no, yes, yes, no, yes this gives GreetingsAt 1 and two names; the
        // entry at 4 is outside the run.
        for (size_t g = e; g < list.size() && list[g].Greeting; ++g) production.Greetings.push_back(list[g].Row.Name);
        break;
    }
    for (size_t e = 0; e < list.size(); ++e) {
        TProductionEffect row = list[e].Row;
        const bool inRun = e >= production.GreetingsAt && e < production.GreetingsAt + production.Greetings.size();
        // Rows outside the run each end a load step, while the run shares one that ends at its
        // last row: with the run at 1 and 2, row 1 gets false and row 2 true. The value stored in
        // the list is overwritten.
        row.EndsLoadStep = !inRun || e + 1 == production.GreetingsAt + production.Greetings.size();
        production.Effects.push_back(std::move(row));
    }
    return production;
}

TProduction TTimelineEdit::Production() const { return ProductionOf(list_); }

std::string TTimelineEdit::ProductionText() const { return WriteProduction(Production()); }

// Compares contents, so undoing back to the saved list makes the production count as saved again.
bool TTimelineEdit::ProductionUnsaved() const { return live_ && !(list_ == savedList_); }

// The ids that left are found by comparing the old savedList_ with list_, so savedList_ is
// replaced last.
void TTimelineEdit::MarkProductionSaved() {
    // The save removes the files of the effects the list no longer holds: one brought back by an
    // undo has no file on disk, so it is unsaved.
    for (const TListEntry& saved : savedList_)
        if (FindId(saved.Id) < 0) saved_.erase(saved.Id);
    savedList_ = list_;
}

// Goes by name, not id: when a new effect has taken a deleted one's name, that name is not
// returned, and SaveProduction does not remove the files the new effect now uses.
std::vector<std::string> TTimelineEdit::DeletedSinceSave() const {
    std::vector<std::string> names;
    for (const TListEntry& saved : savedList_)
        if (FindEffect(saved.Row.Name) < 0) names.push_back(saved.Row.Name);
    return names;
}

// Returns an empty string when the list may be used. Names are checked first, then the whole list
// goes through the writer and the reader; a TProductionError becomes the reason, other exceptions
// pass through.
std::string TTimelineEdit::ListFault(const TEffectArrangement& list) const {
    std::set<std::string> names;
    for (const TListEntry& entry : list) {
        if (entry.Row.Name.find('"') != std::string::npos)
            return "name " + entry.Row.Name + ": a name cannot hold a quote";
        if (!names.insert(entry.Row.Name).second)
            return "an effect named " + Quoted(entry.Row.Name) + " is already in the production";
    }
    // The production must read back as it is, so the file a save writes is one the program loads.
    try {
        ReadProduction(WriteProduction(ProductionOf(list)), kProductionFileName);
    } catch (const TProductionError& error) {
        return WithoutPlace(error.what());
    }
    return {};
}

// Like the other Change overloads, this edits the step, not list_ or the live effects, and returns
// the reason for a refusal, empty when done. ApplyToList then checks the new list, makes the live
// one follow and records the undo step.
std::string TTimelineEdit::Change(const edit::TAddEffect& c, TListStep& step, TEditResult& result) {
    if (c.At < -1 || c.At > int(step.After.size())) return "no such place in the list";
    if (auto why = TimingFault(c.Start, c.End, latestEnd_); !why.empty()) return why;
    const size_t at = c.At < 0 ? step.After.size() : size_t(c.At);
    TListEntry entry;
    entry.Id = NewId();
    entry.Row = c.Row;
    entry.Row.EndsLoadStep = true;
    step.After.insert(step.After.begin() + std::ptrdiff_t(at), std::move(entry));
    // An added effect has no entry in step.Tracks, so Rearrange gives it resting keys over these
    // times.
    addStart_ = c.Start;
    addEnd_ = c.End;
    result.Effect = int(at);
    return {};
}

std::string TTimelineEdit::Change(const edit::TDuplicateEffect& c, TListStep& step, TEditResult& result) {
    if (c.Effect < 0 || c.Effect >= EffectCount()) return "no such effect";
    TListEntry copy = step.After[size_t(c.Effect)];
    copy.Id = NewId();
    copy.Row.Name = c.Name;
    // The copy keeps its files under a new name, so it no longer reads as a greeting: hello copied
    // as hello2 still shows hello_s.jpg.
    copy.Greeting = false;
    // With a snapshot under the new id, Rearrange restores these keys instead of laying resting
    // ones.
    step.Tracks.push_back({copy.Id, Snapshot(c.Effect)});
    step.After.insert(step.After.begin() + c.Effect + 1, std::move(copy));
    result.Effect = c.Effect + 1;
    return {};
}

std::string TTimelineEdit::Change(const edit::TDeleteEffect& c, TListStep& step, TEditResult&) {
    if (c.Effect < 0 || c.Effect >= EffectCount()) return "no such effect";
    if (step.After.size() == 1) return "a production keeps at least one effect";
    step.After.erase(step.After.begin() + c.Effect);
    return {};
}

std::string TTimelineEdit::Change(const edit::TMoveEffect& c, TListStep& step, TEditResult& result) {
    if (c.Effect < 0 || c.Effect >= EffectCount()) return "no such effect";
    // The target is an index in the list with the entry already taken out: of A B C D, moving B by
    // 2 first leaves A C D, and inserting at 3 gives A C D B.
    const int to = c.Effect + c.By;
    if (to < 0) return Quoted(Effect(c.Effect).Name) + " is drawn first already";
    if (to >= EffectCount()) return Quoted(Effect(c.Effect).Name) + " is drawn last already";
    TListEntry entry = step.After[size_t(c.Effect)];
    step.After.erase(step.After.begin() + c.Effect);
    step.After.insert(step.After.begin() + to, std::move(entry));
    result.Effect = to;
    return {};
}

std::string TTimelineEdit::Change(const edit::TSetEffectFiles& c, TListStep& step, TEditResult& result) {
    if (c.Effect < 0 || c.Effect >= EffectCount()) return "no such effect";
    TListEntry& entry = step.After[size_t(c.Effect)];
    entry.Row.Mesh = c.Files.Mesh;
    entry.Row.Model = c.Files.Model;
    entry.Row.Texture = c.Files.Texture;
    entry.Row.Picture = c.Files.Picture;
    entry.Row.Mask = c.Files.Mask;
    entry.Row.FlipBookFrameCount = c.Files.FlipBookFrameCount;
    // The mark can be lost here but not gained: files that fit a greeting again do not bring it
    // back.
    entry.Greeting = entry.Greeting && GreetingForm(entry.Row);
    result.Effect = c.Effect;
    return {};
}

std::string TTimelineEdit::Change(const edit::TSetPlacement& c, TListStep& step, TEditResult& result) {
    if (c.Effect < 0 || c.Effect >= EffectCount()) return "no such effect";
    TListEntry& entry = step.After[size_t(c.Effect)];
    entry.Row.Placement = c.Placement;
    entry.Greeting = entry.Greeting && GreetingForm(entry.Row);
    result.Effect = c.Effect;
    return {};
}

std::string TTimelineEdit::Change(const edit::TSetFog& c, TListStep& step, TEditResult& result) {
    if (c.Effect < 0 || c.Effect >= EffectCount()) return "no such effect";
    step.After[size_t(c.Effect)].Row.FogDensity = c.Density;
    result.Effect = c.Effect;
    return {};
}

// Rows are matched to present effects by name and kind. A match keeps its id and with it the
// effect's keys. Another kind under an old name gets a new id, so the old effect leaves and the
// new one starts with resting keys.
std::string TTimelineEdit::Change(const edit::TSetEffectList& c, TListStep& step, TEditResult&) {
    if (c.Rows.empty()) return "a production keeps at least one effect";
    TEffectArrangement list;
    for (const TProductionEffect& row : c.Rows) {
        TListEntry entry;
        entry.Row = row;
        entry.Greeting = GreetingForm(row);
        const int e = FindEffect(row.Name);
        if (e >= 0 && Row(e).Kind == row.Kind) {
            entry.Id = Id(e);
            // A present effect that was a plain picture stays one even if its row has the
            // greeting's form; for a new id the form alone decides.
            entry.Greeting = entry.Greeting && list_[size_t(e)].Greeting;
        } else {
            entry.Id = NewId();
        }
        list.push_back(std::move(entry));
    }
    step.After = std::move(list);
    return {};
}

// Nothing live changes until Change and ListFault have both accepted a copy of the list, so a
// refusal leaves effects, list and history as they were.
TEditResult TTimelineEdit::ApplyToList(const TEditCommand& command) {
    TEditResult result;
    if (!live_) {
        result.Error = "the effect list cannot be changed here (no production to change)";
        return result;
    }
    auto step = std::make_shared<TListStep>();
    step->Before = list_;
    step->After = list_;
    // The resting span for commands that bring effects without times, such as TSetEffectList;
    // TAddEffect replaces it with its own.
    addStart_ = 0;
    addEnd_ = 100;
    std::string why = std::visit(
        [&](const auto& c) -> std::string {
            if constexpr (kChangesTheList<std::decay_t<decltype(c)>>) return Change(c, *step, result);
            else return "not a command of the list";
        },
        command);
    if (why.empty() && step->After == step->Before) {
        result.Ok = true;
        return result;
    }
    if (why.empty()) why = ListFault(step->After);
    if (!why.empty()) {
        // Change may have set an index for a list that ListFault then refused.
        result.Effect = -1;
        result.Error = std::move(why);
        return result;
    }
    // The tracks of the effects that leave, to make them again on undo.
    for (const TListEntry& entry : step->Before) {
        const bool stays = std::any_of(step->After.begin(), step->After.end(),
                                       [&](const TListEntry& after) { return after.Id == entry.Id; });
        // Has to come before Rearrange, which replaces list_ and effects_: after it FindId no
        // longer finds an effect that left.
        if (!stays) step->Tracks.push_back({entry.Id, Snapshot(FindId(entry.Id))});
    }
    Rearrange(step->After, step->Tracks, addStart_, addEnd_);
    // And of the ones that came with resting keys, to make them again on redo.
    for (const TListEntry& entry : step->After) {
        const bool known = std::any_of(step->Before.begin(), step->Before.end(),
                                       [&](const TListEntry& before) { return before.Id == entry.Id; }) ||
                           std::any_of(step->Tracks.begin(), step->Tracks.end(),
                                       [&](const auto& tracks) { return tracks.first == entry.Id; });
        // Here the order is the other way round: a new effect is in list_ only after Rearrange. A
        // duplicate is skipped, since its snapshot is already in step->Tracks.
        if (!known) step->Tracks.push_back({entry.Id, Snapshot(FindId(entry.Id))});
    }
    result.Ok = true;
    result.Changed = true;
    result.ListChanged = true;
    // Which effects ran before the moment shown, and with what, changed: the run-up decides again.
    result.TimingChanged = true;
    TStep undo;
    undo.List = std::move(step);
    undo.TimingChanged = true;
    Record(std::move(undo));
    return result;
}

// Gives each track two equal keys, at 0 and at kTrackTimeSpan, holding its first key's value or 0
// if it has none.
void TTimelineEdit::RestKeys(int effect, int32_t start, int32_t end) {
    TTrackSet& set = Effect(effect);
    set.StartTime = start;
    set.EndTime = end;
    for (TEffectParameter& track : set.Parameters) {
        track.TrackStart = float(start);
        track.TrackEnd = float(end);
        // std::clamp needs its low bound no greater than the high one, so a track with MinValue 10
        // and MaxValue 0 is turned round first; a first key of 12 then rests at 10.
        const float low = std::min(track.MinValue, track.MaxValue), high = std::max(track.MinValue, track.MaxValue);
        const float rest = track.KeyCount > 0 ? track.KeyValue(0) : 0.0f;
        const float percent = track.PercentOf(std::clamp(rest, low, high));
        track.KeyCount = 2;
        track.Keys[0] = track.Keys[1] = {0.0f, percent};
        track.Keys[2] = track.Keys[3] = {kTrackTimeSpan, percent};
    }
}

// FindId, Snapshot and list_ describe the old state until both lists are replaced near the end, so
// whatever is needed from the old effects is read before that.
void TTimelineEdit::Rearrange(const TEffectArrangement& list,
                              const std::vector<std::pair<TEffectId, TEffectTracksState>>& tracks, int32_t restStart,
                              int32_t restEnd) {
    std::vector<TTrackSet*> order;
    std::vector<TTrackSet*> dropped;
    std::vector<TEffectId> resting;
    std::set<TEffectId> kept;
    for (const TListEntry& entry : list) {
        const int was = FindId(entry.Id);
        TTrackSet* effect = nullptr;
        if (was >= 0) {
            kept.insert(entry.Id);
            effect = effects_[size_t(was)];
            const TProductionEffect& before = list_[size_t(was)].Row;
            if (NeedsRemaking(before, entry.Row)) {
                TTrackSet* made = live_->Make(entry.Row);
                // The id is in kept, so the loop that collects leavers passes the old object over;
                // it has to be put in dropped here, after its keys are copied.
                RestoreInto(*made, Snapshot(was));
                dropped.push_back(effect);
                effect = made;
            } else if (!SamePlacement(before.Placement, entry.Row.Placement) || before.FogDensity != entry.Row.FogDensity) {
                live_->Place(*effect, entry.Row);
            }
        } else {
            effect = live_->Make(entry.Row);
            const auto given = std::find_if(tracks.begin(), tracks.end(),
                                            [&](const auto& t) { return t.first == entry.Id; });
            if (given != tracks.end())
                RestoreInto(*effect, given->second);
            else
                resting.push_back(entry.Id);
        }
        effect->Name = entry.Row.Name;
        order.push_back(effect);
    }
    for (size_t e = 0; e < list_.size(); ++e)
        if (!kept.count(list_[e].Id)) dropped.push_back(effects_[e]);
    std::vector<TProductionEffect> rows;
    for (const TListEntry& entry : list) rows.push_back(entry.Row);
    // The order matters from here: Arrange gets the new order before Drop is called on the old
    // effects, and RestKeys finds its effects by id, which works only once list_ is the new list.
    effects_ = order;
    list_ = list;
    live_->Arrange(order, rows);
    for (TTrackSet* effect : dropped) live_->Drop(effect);
    for (TEffectId id : resting) RestKeys(FindId(id), restStart, restEnd);
}
