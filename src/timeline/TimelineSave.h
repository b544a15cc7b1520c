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

// The text of an effect's parameter file as the production's source keeps it: a header saying the
// editor wrote it, then the text form.
std::string EffectSourceText(const TTrackSet& effect);
// The file names used for an effect: NAME.dat in the data folder, NAME.txt in the timeline folder.
std::string ParameterFileName(const TTrackSet& effect);
std::string SourceTextName(const TTrackSet& effect);

// The recovery folder for a data folder ("" = the working directory).
std::string RecoveryFolder(const std::string& dataFolder);
// Writes every unsaved effect's parameter file into the recovery folder, safely. Only plain system
// calls after the folder exists, but it allocates: call it from the frame loop after a signal was
// noted, not from the handler. Returns the paths written; `error` set on any failure.
std::vector<std::string> WriteRecovery(const TTimelineEdit& model, const std::string& dataFolder,
                                       std::string& error);
// The parameter files waiting in the recovery folder (full paths, sorted); empty when none.
std::vector<std::string> FindRecovery(const std::string& dataFolder);
// Loads the recovered files into the model's effects of the same name, as one undoable step per
// effect (so they are unsaved until saved), then removes the recovery folder's files. Returns a
// one-line summary; files naming no effect are left in place and named in it. Each effect's tracks
// go in as one edit::TSetTracks through `apply` (the edit session's Apply, which carries out what
// the change means for the picture).
using TApplyEdit = std::function<TEditResult(const TEditCommand&)>;
std::string LoadRecovery(const TTimelineEdit& model, const std::string& dataFolder, const TApplyEdit& apply);
// Removes the recovered files without loading them.
void DiscardRecovery(const std::string& dataFolder);
