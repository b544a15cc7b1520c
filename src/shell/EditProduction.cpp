// The edit session, its part over the production's effect list: what a change of the list means
// for the files the session watches and the disk versions that wait.
#include <map>
#include <system_error>

#include "assets/Loader.h"
#include "effects/Effect.h"
#include "shell/EditMode.h"

void TEditSession::FollowList() {
    // What was known by effect name before: a file's time, a disk version waiting.
    std::map<std::string, std::filesystem::file_time_type> modified;
    std::map<std::string, std::optional<TEffectTracksState>> waiting;
    for (size_t i = 0; i < files_.size(); ++i) {
        const std::string name = files_[i].Name.substr(0, files_[i].Name.size() - 4);
        modified[name] = files_[i].Modified;
        if (i < diskVersions_.size()) waiting[name] = std::move(diskVersions_[i]);
    }
    const bool watching = !files_.empty() || (Loader && !Loader->FromArchive());
    files_.clear();
    diskVersions_.assign(size_t(edits_.EffectCount()), std::nullopt);
    for (int e = 0; e < edits_.EffectCount(); ++e) {
        auto& effect = static_cast<TEffect&>(edits_.Effect(e));
        if (const auto found = waiting.find(effect.Name); found != waiting.end()) diskVersions_[size_t(e)] = found->second;
        if (!watching || !Loader) continue;
        const std::string file = effect.Name + ".dat";
        auto time = modified.find(effect.Name);
        if (time == modified.end()) {
            // A new effect: its file may be there already (left by an effect of that name deleted
            // and saved before); what is there now is not a change to reload.
            std::error_code error;
            const auto now = std::filesystem::last_write_time(Loader->Path() + file, error);
            time = modified.emplace(effect.Name, error ? std::filesystem::file_time_type::min() : now).first;
        }
        files_.push_back({&effect, file, time->second});
    }
}
