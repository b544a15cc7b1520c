#pragma once
// A stand-in for the edit session behind TEditCommands: applies the commands to a real model over
// the effects it is given and records every call ("insert", "move", "begin", "end", ...) and every
// refusal, so a test sees what an editor issued and that a drag was one undo step.
#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/EditCommands.h"

class TFakeEditSession : public TEditCommands {
public:
    explicit TFakeEditSession(std::vector<TTrackSet*> effects) : model_(std::move(effects)) {}
    // Over a production's live effects, made and kept by `live`: the effect list is edited too.
    TFakeEditSession(std::vector<TTrackSet*> effects, const TProduction& production, TLiveEffects* live)
        : model_(std::move(effects), production, live) {}
    const TTimelineEdit& Model() const override { return model_; }
    TEditResult Apply(const TEditCommand& command) override {
        static const char* const kNames[] = {"insert",        "delete",       "move",          "set",
                                             "retime",        "set-tracks",   "interpolation", "add-effect",
                                             "duplicate-effect", "delete-effect", "move-effect", "set-files",
                                             "set-placement", "set-fog",      "set-effect-list"};
        static_assert(std::size(kNames) == std::variant_size_v<TEditCommand>);
        Calls.push_back(kNames[command.index()]);
        Commands.push_back(command);
        const TEditResult result = model_.Apply(command);
        if (!result.Ok) Refusals.push_back(result.Error);
        return result;
    }
    void BeginGroup() override {
        Calls.push_back("begin");
        model_.BeginGroup();
    }
    void EndGroup() override {
        Calls.push_back("end");
        model_.EndGroup();
    }
    // The model itself, for what the session does beside the editors (undo, a save).
    TTimelineEdit& Edits() { return model_; }

    std::vector<std::string> Calls;
    std::vector<TEditCommand> Commands;
    std::vector<std::string> Refusals;

private:
    TTimelineEdit model_;
};
