#pragma once
// Where the demo's assets come from: the production's packed archive, or a folder of loose files
// (a maker's working copy, where a changed picture or parameter file shows at the next start).
#include <string>
#include <utility>

#include "assets/ArchiveLocation.h"

struct TAssetSource {
    enum class TKind { Archive, Folder };

    static TAssetSource Archive(std::string file) { return {TKind::Archive, std::move(file)}; }
    // `prefix` is the folder ending in '/': asset names are appended to it directly.
    static TAssetSource Folder(std::string prefix) { return {TKind::Folder, std::move(prefix)}; }

    bool IsArchive() const { return Kind == TKind::Archive; }
    bool IsFolder() const { return Kind == TKind::Folder; }

    TKind Kind = TKind::Archive;
    // The archive file, or the folder prefix.
    std::string Path = kArchiveFileName;
};
