#include "assets/Loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <mutex>

#include "assets/Archive.h"
#include "common/Exceptions.h"
#include "common/Random.h"
#include "common/WholeFile.h"
#include "engine/Console.h"
#include "platform/RunFolder.h"
#include "platform/System.h"

std::unique_ptr<TLoader> Loader;

namespace {
// How many fresh names ExtractToTemp tries before it gives up on making a file. Each collision is
// one existing "~XXXXXXX" name out of 26^7 (eight billion); many in a row mean someone is squatting
// the names or the folder is unusable.
constexpr int kTempNameAttempts = 100;
constexpr int kTempNameLetterCount = 7;

// Deletes the loader's files when the program leaves through an exception that escaped main: that
// way out runs no destructors, not even the one of the global `Loader`. Installed once, chained to
// the handler that was in place before.
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void DeleteTempFilesThenTerminate() {
    if (Loader) {
        for (const std::string& file : Loader->TempFiles()) ::unlink(file.c_str());
    }
    platform::RemoveRunFolder();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void InstallTerminateHook() {
    static std::once_flag once;
    std::call_once(once, [] { previousTerminate = std::set_terminate(DeleteTempFilesThenTerminate); });
}

std::string DrawTempName(const std::string& directory, const std::string& extension) {
    std::string name = directory + "~";
    for (int i = 0; i < kTempNameLetterCount; ++i) name += char('A' + Random(26));
    return name + extension;
}

// Owns a file descriptor.
class TFileHandle {
public:
    explicit TFileHandle(int descriptor) : descriptor_(descriptor) {}
    ~TFileHandle() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// Writes everything or stops at the first error; a short temporary file is what a failed copy
// leaves, and failed copies are not reported.
void WriteAll(int descriptor, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= size_t(written);
    }
}
}  // namespace

std::string TempDirectory() {
    return platform::RunFolder();
}

TLoader::TLoader(const TAssetSource& source) : path_(source.Path), fromArchive_(source.IsArchive()) {
    InstallTerminateHook();
    Randomize();
    if (fromArchive_) {
        archive_ = std::make_unique<TArchive>();
        archive_->LoadFromFile(path_);
    }
}

TLoader::~TLoader() {
    for (const std::string& file : tempFiles_) ::unlink(file.c_str());
    platform::RemoveRunFolder();
}

void TLoader::ReportUnusable(const std::string& assetName, const std::string& reason) {
    if (!reason.empty()) Log("Unable to load " + (fromArchive_ ? "" : path_) + assetName + ": " + reason);
    if (std::find(unloaded_.begin(), unloaded_.end(), assetName) == unloaded_.end()) unloaded_.push_back(assetName);
}

void TLoader::LoadStream(const std::string& assetName, const TStreamReader& reader) {
    if (fromArchive_) {
        TMemoryStream currentStream;
        Log("Loading " + assetName);
        if (!archive_->ExtractToStream(assetName, currentStream)) ReportUnusable(assetName);
        reader(currentStream);
        return;
    }
    const std::string fileName = path_ + assetName;
    std::error_code error;
    if (std::filesystem::is_regular_file(fileName, error)) {
        TFileStream currentStream(fileName, TFileStream::TMode::OpenRead);
        if (currentStream.IsOpen()) {
            reader(currentStream);
            return;
        }
    }
    Log("Unable to load " + fileName);
    ReportUnusable(assetName);
}

bool ReadOptionalAsset(TArchive* archive, const std::string& folder, const std::string& assetName, size_t maxBytes,
                       std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (archive) {
        TMemoryStream member;
        if (!archive->ExtractToStream(assetName, member)) return false;
        if (member.Bytes().size() > maxBytes)
            throw TReadError(assetName + ": larger than " + std::to_string(maxBytes) + " bytes");
        bytes = std::move(member.Bytes());
        return true;
    }
    const std::string fileName = folder + assetName;
    std::error_code error;
    if (!std::filesystem::exists(fileName, error)) return false;
    if (!ReadWholeFile(fileName, maxBytes, bytes))
        throw TReadError(fileName + ": unreadable or larger than " + std::to_string(maxBytes) + " bytes");
    return true;
}

bool TLoader::ReadOptionalAsset(const std::string& assetName, size_t maxBytes, std::vector<uint8_t>& bytes) {
    return ::ReadOptionalAsset(fromArchive_ ? archive_.get() : nullptr, path_, assetName, maxBytes, bytes);
}

std::string TLoader::ExtractToTemp(const std::string& assetName, const std::string& extension) {
    const std::string directory = TempDirectory();
    std::string tempName;
    int descriptor = -1;
    // O_EXCL with O_CREAT fails on any existing name, a symbolic link included (the link is not
    // followed), so the file is always a new one that only this process wrote.
    for (int attempt = 0; attempt < kTempNameAttempts && descriptor < 0; ++attempt) {
        tempName = DrawTempName(directory, extension);
        descriptor = platform::CreateNewPrivateFile(tempName);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    // Without a file of our own the name is returned unused: opening it fails like a missing asset.
    if (descriptor < 0) return tempName;
    TFileHandle file(descriptor);
    tempFiles_.push_back(tempName);

    if (fromArchive_) {
        TMemoryStream member;
        if (!archive_->ExtractToStream(assetName, member)) ReportUnusable(assetName);
        WriteAll(file.Get(), member.Bytes().data(), member.Bytes().size());
    } else {
        TFileStream source(path_ + assetName, TFileStream::TMode::OpenRead);
        if (source.IsOpen()) {
            uint8_t piece[64 * 1024];
            for (size_t count; (count = source.Read(piece, sizeof piece)) > 0;)
                WriteAll(file.Get(), piece, count);
        } else {
            Log("Unable to load " + path_ + assetName);
            ReportUnusable(assetName);
        }
    }
    return tempName;
}
