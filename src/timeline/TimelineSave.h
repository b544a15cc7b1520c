#pragma once
// Saving the track editor's edits so none is ever lost: the parameter files of the changed effects
// (binary, into the data folder) and, when the production's text sources are named, the same
// effects' texts (the form datdump prints and datmake reads). Every file goes through the safe
// writer, so a failed save leaves each old file whole and the edits stay unsaved in the model.
//
// The recovery folder (.tarvex-recovery beside the data) takes the unsaved effects when the program
// is ended by a signal; the next edit session on that folder finds them and may load them.
#include <functional>
#include <string>
#include <vector>

#include "timeline/ParameterFile.h"
#include "timeline/TimelineEdit.h"
#include "timeline/TrackCheck.h"

inline constexpr const char* kRecoveryFolderName = ".tarvex-recovery";

struct TSaveTargets {
    std::string DataFolder;      // empty: archive mode, nothing to save to
    std::string TimelineFolder;  // empty: no texts written
};

struct TSaveResult {
    bool Ok = false;
    // One line for the console and the overlay: what was written, or why nothing (or not all) was.
    std::string Message;
    std::vector<std::string> Written;  // the paths written
    std::vector<std::string> Errors;   // "PATH: reason" for each effect not saved
};

// Writes every unsaved effect of `model`. Each effect whose files were all written is marked saved;
// an effect with a failed file stays unsaved (its old files are as they were). Effects are written
// in order and a failure does not stop the others.
TSaveResult SaveEdits(TTimelineEdit& model, const TSaveTargets& targets);
// The same for the effects `effects` (indices in the model), changed or not: edit mode's S writes the
// active camera as it stands.
TSaveResult SaveEffects(TTimelineEdit& model, const TSaveTargets& targets, const std::vector<int>& effects);

// Ctrl+S: SaveEdits, and while the effect list is unsaved (an effect added, deleted, moved or
// changed) also production.txt, into the data folder and, with a timeline folder, into the
// production's source folder (the folder that holds the timeline folder, as content/ holds
// content/timeline). Every file of the save is written and checked before any is renamed over its
// old one; then the parameter files of the effects deleted since the last save are removed (until
// then an undo of the delete finds them as they were).
TSaveResult SaveProduction(TTimelineEdit& model, const TSaveTargets& targets);
// The folder the production's source text is written to for a timeline folder.
std::string ProductionSourceFolder(const std::string& timelineFolder);

// The text of an effect's parameter file as the production's source keeps it: a header saying the
// editor wrote it, then the text form.
std::string EffectSourceText(const TTrackSet& effect);
// The file names used for an effect: NAME.dat in the data folder, NAME.txt in the timeline folder.
std::string ParameterFileName(const TTrackSet& effect);
std::string SourceTextName(const TTrackSet& effect);

// Why `folder` cannot take the texts a save writes (--timeline): it is not there, not a folder, or
// a file cannot be made in it. Empty when it can.
std::string SaveFolderFault(const std::string& folder);
// Removes the temporary files a save or a recovery that was killed left in `folder`
// (".NAME.dat.XXXXXX", ".NAME.txt.XXXXXX", ".bookmarks.list.XXXXXX"; regular files only). Returns
// their names.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder);
// The effects whose NAME.dat in the data folder and NAME.txt in the timeline folder hold different
// tracks: a save ended between its two renames (or one file was changed without the other). One
// line per effect; empty when they agree or there is no timeline folder.
std::vector<std::string> FindTornSaves(const TTimelineEdit& model, const TSaveTargets& targets);

// Reads the parameter file at `path` for `effect`: a regular file (never waited on, refused by
// its size when larger than a parameter file can be), read whole, of that effect's name and
// tracks, with every time and key sound (TrackCheck.h). False with `error` saying why; nothing is
// changed either way. `noLinks` refuses a symbolic link at the path.
// Its end is held to `latestEnd` (tenths of a second: the edited production's end).
bool ReadEffectFile(const TTrackSet& effect, const std::string& path, bool noLinks, TEffectTracksState& state,
                    std::string& error, int32_t latestEnd = kLatestEffectEnd);

// The recovery folder for a data folder ("" = the working directory).
std::string RecoveryFolder(const std::string& dataFolder);
// The recovery folder in the per-user state folder for the production at `source` (an archive, or
// a data folder whose own recovery folder cannot be written): one folder per source, named by it.
std::string UserRecoveryFolder(const std::string& stateFolder, const std::string& source);

// The recovery folder is only used when it is a folder of this user itself (not a link to one),
// and only the regular files of this user in it are read or removed; anything else there is left
// alone. Each of the functions below refuses a folder that is not so with `error` set.
//
// Writes every unsaved effect's parameter file into `folder` (made when missing), safely, and
// production.txt when the effect list is unsaved. It
// allocates: call it from the frame loop after a signal was noted, not from the handler. Returns
// the paths written; `error` set on any failure.
std::vector<std::string> WriteRecovery(const TTimelineEdit& model, const std::string& folder, std::string& error);
// The parameter files (and a production.txt) waiting in `folder` (full paths, sorted); empty when
// none or refused.
std::vector<std::string> FindRecovery(const std::string& folder, std::string& error);
std::vector<std::string> FindRecovery(const std::string& folder);
// Loads the recovered files into the model's effects of the same name, as one undoable step per
// effect (so they are unsaved until saved), then removes the files loaded. A recovered
// production.txt goes first, as one edit::TSetEffectList, so the effects it adds are there for
// their files. Returns a one-line
// summary; files that do not fit an effect are left in place and named in it, with why. Each
// effect's tracks go in as one edit::TLoadTracks through `apply` (the edit session's Apply, which
// carries out what the change means for the picture).
using TApplyEdit = std::function<TEditResult(const TEditCommand&)>;
std::string LoadRecovery(const TTimelineEdit& model, const std::string& folder, const TApplyEdit& apply);
// Removes the recovered files without loading them. False with `error` set when refused.
bool DiscardRecovery(const std::string& folder, std::string& error);
