#pragma once
// The one door through which the demo reads its asset files, from the packed archive or from a
// folder of loose files.
//
// Archive mode: TLoader(TAssetSource::Archive("data.plk")). Folder mode:
// TLoader(TAssetSource::Folder("data/")); the folder prefix ends in '/' and asset names are appended
// to it directly.
//
// Used only from the thread that loads the demo; no locking.
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetSource.h"
#include "common/Stream.h"

class TArchive;

// An asset a source may or may not carry, read whole into `bytes`: from `archive` when there is one,
// else the file `folder` + `assetName`. True when the source holds it; false, logging and counting
// nothing, when it does not. Raises TReadError naming the asset when it is larger than maxBytes or
// cannot be read. TLoader::ReadOptionalAsset reads its own source so; this is for a look before a
// loader exists (a loader's making seeds the program-wide generator).
bool ReadOptionalAsset(TArchive* archive, const std::string& folder, const std::string& assetName, size_t maxBytes,
                       std::vector<uint8_t>& bytes);

class TLoader {
public:
    // Seeds the program-wide generator (Randomize) and, in archive mode, reads the archive. A
    // missing archive leaves the loader usable (every asset is then empty); a file that is not an
    // archive raises TArchiveError from here.
    explicit TLoader(const TAssetSource& source);
    // Deletes every temporary file made by ExtractToTemp, and the run's folder that held them.
    ~TLoader();
    TLoader(const TLoader&) = delete;
    TLoader& operator=(const TLoader&) = delete;

    // Opens the named asset and calls `reader` once with it, positioned at its start; the stream
    // lives only during the call. Archive mode logs "Loading <name>" and always calls the reader
    // (an absent member gives an empty stream). Folder mode logs "Unable to load <path><name>" for
    // a missing file and does not call the reader. Exceptions from the reader reach the caller.
    void LoadStream(const std::string& assetName, const TStreamReader& reader);

    // For an asset a source may or may not carry: reads it whole into `bytes` and returns true
    // when the source holds it; returns false, logging and counting nothing, when it does not.
    // Raises TReadError naming the asset when it is larger than maxBytes or cannot be read.
    bool ReadOptionalAsset(const std::string& assetName, size_t maxBytes, std::vector<uint8_t>& bytes);
    // Copies the asset to a new temporary file "~" + seven capital letters + `extension` (for
    // example ".dmf", ".md3") in TempDirectory() and returns its full path. The file is created
    // exclusively with owner-only permissions (never through an existing file or link); on a name
    // collision new letters are drawn. A missing asset leaves an empty file. The file lives until
    // the loader is destroyed.
    std::string ExtractToTemp(const std::string& assetName, const std::string& extension);

    // Asset names that could not be loaded, each once, in the order met: absent from the archive or
    // the folder, or refused by their reader (ReportUnusable). The demo plays on without them.
    const std::vector<std::string>& UnloadedAssets() const { return unloaded_; }
    // A reader refused the asset's bytes (a damaged picture or module): counted as unloaded. With a
    // reason, the console gets "Unable to load <name>: <reason>" (in folder mode the name carries the
    // folder prefix); without one the caller has written its own line, or none is due.
    void ReportUnusable(const std::string& assetName, const std::string& reason = "");

    const std::string& Path() const { return path_; }
    bool FromArchive() const { return fromArchive_; }
    // Full paths of the temporary files made so far, in order.
    const std::vector<std::string>& TempFiles() const { return tempFiles_; }

private:
    std::string path_;
    bool fromArchive_;
    std::unique_ptr<TArchive> archive_;
    std::vector<std::string> tempFiles_;
    std::vector<std::string> unloaded_;
};

// The run's private folder for temporary files (platform/RunFolder), ending in '/'; empty when
// none can be made.
std::string TempDirectory();

// The program-wide loader. The scene script creates it; the shell resets it at program end.
// Its temporary files are also deleted when the program ends by exit() or by an exception that
// escapes main (std::terminate).
extern std::unique_ptr<TLoader> Loader;
