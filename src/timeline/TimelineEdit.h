#pragma once
// The track editor's model: every change a maker makes to the loaded timeline (a key inserted,
// deleted, moved or set, an effect's start or end changed, an effect's tracks recovered) is a
// command value applied here, recorded for undo and redo, and counted towards the effects with
// unsaved changes. The overlay, the camera drag and the control socket all issue the same commands,
// through the edit session (shell/EditMode), which carries out what each change means.
//
// Callers speak demo seconds and the parameter's own units; the tracks keep what the parameter
// file keeps: a key's time as a position 0..500 within the effect's span and its value as a
// percentage of the parameter's range. So a retime stretches the keys with the effect.
//
// No GL, no SDL, no console: the model acts on TTrackSet (every effect is one) and reports in its
// results; the shell prints and draws.
//
// Threads: one thread (the GUI thread in the program).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "production/Production.h"
#include "timeline/ProductionEdit.h"
#include "timeline/Track.h"
#include "timeline/TrackCheck.h"

// The part of one effect's tracks a command changes, kept whole so undo puts back exactly the bits
// that were there.
struct TEffectTracksState {
    int32_t StartTime = -1;  // tenths of a second
    int32_t EndTime = -1;
    struct TTrackKeys {
        float TrackStart = 0;
        float TrackEnd = 1.0f;
        std::vector<TKeySlot> Keys;  // the KeyCount keys, slots 1..KeyCount
        uint8_t Smooth = 0;          // the track's curve: non-zero smooth, 0 straight lines
        // Bit for bit: a not-a-number key equals itself, 0 and -0 differ (the file keeps them apart).
        bool operator==(const TTrackKeys& other) const;
    };
    std::vector<TTrackKeys> Tracks;  // one per parameter, in list order
    bool operator==(const TEffectTracksState&) const = default;  // tracks compared bit for bit
};

// The commands. Effect and Track are indices into the model's effects and that effect's parameter
// list (FindEffect / FindTrack turn names into them); Key is a key's zero-based number in its track
// (the key in slot Key + 1), in time order.
namespace edit {

// A key at `Seconds` with `Value`; the track's keys stay in time order. A key already at that
// exact position is an error (use TMoveKey or TSetKeyValue), as is a 201st key.
struct TInsertKey {
    int Effect = -1;
    int Track = -1;
    double Seconds = 0;
    float Value = 0;
};

struct TDeleteKey {
    int Effect = -1;
    int Track = -1;
    int Key = -1;
};

// Moves key Key to a new time and/or value (an absent one is kept). Moving past a neighbour
// reorders the keys; the result's Key is where the key ended up.
struct TMoveKey {
    int Effect = -1;
    int Track = -1;
    int Key = -1;
    std::optional<double> Seconds;
    std::optional<float> Value;
};

struct TSetKeyValue {
    int Effect = -1;
    int Track = -1;
    int Key = -1;
    float Value = 0;
};

// The effect's start and end in tenths of a second (as the file keeps them); Start < End, both
// >= 0. Its tracks' span follows, so the keys stretch with it.
struct TRetime {
    int Effect = -1;
    int32_t Start = 0;
    int32_t End = 0;
};

// The track's curve between its keys: smooth, or straight lines (the parameter file's flag).
struct TSetInterpolation {
    int Effect = -1;
    int Track = -1;
    bool Smooth = false;
};

// The effect's tracks replaced whole by `State` (start, end, every track's span and keys: its file as
// it is on disk, an earlier session's recovered edits): one undoable step like any other. The state
// must be of this effect's tracks (one per track, at most kMaxKeyCount keys each), with every time
// and key checked first.
struct TLoadTracks {
    int Effect = -1;
    TEffectTracksState State;
};

}  // namespace edit

using TEditCommand =
    std::variant<edit::TInsertKey, edit::TDeleteKey, edit::TMoveKey, edit::TSetKeyValue, edit::TRetime,
                 edit::TLoadTracks, edit::TSetInterpolation, edit::TAddEffect, edit::TDuplicateEffect,
                 edit::TDeleteEffect, edit::TMoveEffect, edit::TSetEffectFiles, edit::TSetPlacement, edit::TSetFog,
                 edit::TSetEffectList>;

struct TEditResult {
    bool Ok = false;
    std::string Error;           // why not, when !Ok ("track \"X\" already holds 200 keys")
    int Effect = -1;             // the effect changed (or that undo/redo changed)
    int Key = -1;                // insert/move: the key's number after the command; else -1
    bool TimingChanged = false;  // start or end changed: the picture needs the seek's run-up again
    bool Changed = false;        // Ok and the tracks changed (one undo step); Ok and false: nothing to do
    // The effect list changed (an effect came, went, moved or was made again): indices into it and
    // addresses of its effects taken before may name other effects now. TimingChanged is set too.
    bool ListChanged = false;
};

class TTimelineEdit {
public:
    TTimelineEdit() = default;
    // The effects edited, in timeline order; they must outlive the model. Their current tracks are
    // taken as saved.
    explicit TTimelineEdit(std::vector<TTrackSet*> effects);
    // The same over a production's effects: `effects` are the live effects of `production`'s rows,
    // one each in the same order (anything else: the list is not editable, as without a
    // production), made and kept by `live`, which must outlive the model. The production as given
    // is taken as saved.
    TTimelineEdit(std::vector<TTrackSet*> effects, const TProduction& production, TLiveEffects* live);

    // --- commands ---
    // Checks and applies one command. A command that fails changes nothing. Applied commands
    // clear the redo list. Each command has its own handler (Change below); a command added to
    // TEditCommand without one does not compile.
    TEditResult Apply(const TEditCommand& command);
    // Between BeginGroup and EndGroup applied commands become one undo step (a key dragged with
    // the mouse is many moves and one undo). Groups do not nest; EndGroup without Begin is harmless.
    void BeginGroup();
    void EndGroup();
    bool CanUndo() const;
    bool CanRedo() const;
    // Undo or redo one step. !Ok with Error "nothing to undo"/"nothing to redo" when there is none.
    TEditResult Undo();
    TEditResult Redo();

    // --- unsaved state ---
    // An effect is unsaved while its tracks differ from what was last saved (or loaded): undoing
    // back to the saved state makes it saved again. An effect added since has never been saved.
    bool Unsaved(int effect) const;
    // The unsaved effects, and one more while the production's list is unsaved.
    int UnsavedCount() const;
    std::vector<int> UnsavedEffects() const;
    // After the effect's file was written: its current tracks become the saved state.
    void MarkSaved(int effect);
    // The effect's file on disk now holds `state` (read again after a change from outside): that is
    // the saved state from now on. The tracks and the undo history are left as they are.
    void OnDisk(int effect, const TEffectTracksState& state);
    // What the model last took as the effect's file on disk.
    // An effect never saved has an empty state (no tracks, start and end -1).
    const TEffectTracksState& SavedState(int effect) const;

    // --- the production's list (timeline/ProductionEdit.cpp) ---
    // The latest end an effect may have, in tenths of a second: the end of the production the model
    // was made over, else the built-in production's.
    int32_t LatestEnd() const { return latestEnd_; }
    // Whether the list can be edited: the model was made over a production.
    bool EditsProduction() const { return live_ != nullptr; }
    // The effect's row of the production and its identity.
    const TProductionEffect& Row(int effect) const { return list_[size_t(effect)].Row; }
    TEffectId Id(int effect) const { return list_[size_t(effect)].Id; }
    // The effect's index now; -1 when it is not in the list.
    int FindId(TEffectId id) const;
    // The production as it stands (its module, fade and end as given) and its file's text.
    TProduction Production() const;
    std::string ProductionText() const;
    // The list differs from the production last saved (or given).
    bool ProductionUnsaved() const;
    // After production.txt was written: the list as it stands is the saved one, and an effect it no
    // longer holds has no saved file (brought back by an undo, it is unsaved).
    void MarkProductionSaved();
    // The names of the effects of the saved production that the list no longer holds: their
    // parameter files are still on disk, until a save of the production.
    std::vector<std::string> DeletedSinceSave() const;

    // --- lookups and queries ---
    int EffectCount() const { return int(effects_.size()); }
    TTrackSet& Effect(int effect) const { return *effects_[size_t(effect)]; }
    // -1 when no effect / track has that name (byte for byte).
    int FindEffect(const std::string& name) const;
    // The index of an effect given by address; -1 when the model does not edit it.
    int IndexOf(const TTrackSet* effect) const;
    int FindTrack(int effect, const std::string& trackName) const;
    // -1 when the track has no key at exactly that time (after conversion to its position).
    int FindKey(int effect, int track, double seconds) const;
    int KeyCount(int effect, int track) const;
    double KeySeconds(int effect, int track, int key) const;
    float KeyValue(int effect, int track, int key) const;  // parameter's units
    // The track's value at `seconds`; nullopt outside the effect's span.
    std::optional<float> ValueAt(int effect, int track, double seconds) const;
    // The state commands record and undo puts back; TLoadTracks takes one.
    TEffectTracksState Snapshot(int effect) const;

private:
    // A step of the list: the list before and after, and the tracks of each effect that one of them
    // lacks, to make it again.
    struct TListStep {
        TEffectArrangement Before;
        TEffectArrangement After;
        std::vector<std::pair<TEffectId, TEffectTracksState>> Tracks;
    };
    // One undone step: an effect's tracks, or (List set) the list.
    struct TStep {
        TEffectId Effect = 0;
        TEffectTracksState Before;
        TEffectTracksState After;
        bool TimingChanged = false;
        std::shared_ptr<const TListStep> List;
    };
    // One handler per command: checks it against the effect's tracks and writes the change into
    // `after` (a copy of the effect's state). An empty string: done; else why not.
    std::string Change(const edit::TInsertKey& command, TEffectTracksState& after, TEditResult& result) const;
    std::string Change(const edit::TDeleteKey& command, TEffectTracksState& after, TEditResult& result) const;
    std::string Change(const edit::TMoveKey& command, TEffectTracksState& after, TEditResult& result) const;
    std::string Change(const edit::TSetKeyValue& command, TEffectTracksState& after, TEditResult& result) const;
    std::string Change(const edit::TRetime& command, TEffectTracksState& after, TEditResult& result) const;
    std::string Change(const edit::TLoadTracks& command, TEffectTracksState& after, TEditResult& result) const;
    std::string Change(const edit::TSetInterpolation& command, TEffectTracksState& after, TEditResult& result) const;
    // The key command's track, or nullptr.
    const TEffectParameter* TrackOf(int effect, int track) const;
    std::string CheckValue(const TEffectParameter& track, float value) const;
    std::string CheckTime(int effect, const TEffectParameter& track, double seconds, float& position) const;
    void Restore(int effect, const TEffectTracksState& state);
    void Record(TStep step);
    // The list commands' handlers (timeline/ProductionEdit.cpp): each writes the list it asks for
    // into step.After, a copy of the list as it stands (and into step.Tracks the tracks of an
    // effect it makes from another's); an empty string: done, else why not.
    TEditResult ApplyToList(const TEditCommand& command);
    std::string Change(const edit::TAddEffect& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TDuplicateEffect& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TDeleteEffect& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TMoveEffect& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TSetEffectFiles& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TSetPlacement& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TSetFog& command, TListStep& step, TEditResult& result);
    std::string Change(const edit::TSetEffectList& command, TListStep& step, TEditResult& result);
    // Why the production with `list` would not read back (the production file reader's own
    // checks); empty when it would.
    std::string ListFault(const TEffectArrangement& list) const;
    TProduction ProductionOf(const TEffectArrangement& list) const;
    // Makes the live list `list`: effects it lacks are dropped, new ones made (with their `tracks`,
    // or resting keys from restStart to restEnd when none are given), rebuilt ones keep their tracks.
    void Rearrange(const TEffectArrangement& list, const std::vector<std::pair<TEffectId, TEffectTracksState>>& tracks,
                   int32_t restStart = 0, int32_t restEnd = 100);
    void RestKeys(int effect, int32_t start, int32_t end);
    TEffectId NewId() { return nextId_++; }

    std::vector<TTrackSet*> effects_;
    TEffectArrangement list_;                       // per effect, in step with effects_
    std::map<TEffectId, TEffectTracksState> saved_;  // what was last saved of each effect; none: never saved
    std::vector<std::vector<TStep>> undo_;   // each entry one undo step (one or more commands)
    std::vector<std::vector<TStep>> redo_;
    bool grouping_ = false;
    bool groupOpen_ = false;  // the current group already has an undo entry
    TLiveEffects* live_ = nullptr;
    TProduction production_;  // its module, fade and end; its effects are list_'s
    TEffectArrangement savedList_;
    TEffectId nextId_ = 1;
    int32_t latestEnd_ = kLatestEffectEnd;
    // The span the TAddEffect being applied gives its effect.
    int32_t addStart_ = 0, addEnd_ = 100;
};

// Keys of the track editor, also handled by edit mode: Ctrl+Z undo, Ctrl+Shift+Z and Ctrl+Y redo,
// Ctrl+S save.
