#pragma once
// An export split into parts and joined again: `capture --video OUT --part K/N` renders the K-th
// of N consecutive frame ranges of the export's range and describes itself in its container's
// metadata; `capture --join OUT PART...` checks that the parts make one export, copies their
// picture packets and makes the sound of the whole range once, from the module.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VideoEncoder.h"
#include "VideoTiming.h"
#include "assets/AssetSource.h"

// The metadata key of a part's description.
inline constexpr const char* kPartTag = "TARVEX_PART";

// What a part is, as its container's metadata records it.
struct TPartInfo {
    int Width = 0;
    int Height = 0;
    TFrameRate Rate{60, 1};
    TVideoCodec Video = TVideoCodec::H264;
    TAudioCodec Audio = TAudioCodec::Aac;
    TFrameRange Frames;      // the part's frames, counted from demo time 0
    int Index = 0;           // K, from 1
    int Count = 0;           // N
    std::string Production;  // ProductionDigest of the data it was rendered from
};

// "K/N" with 1 <= K <= N <= 100000; nullopt otherwise.
std::optional<std::pair<int, int>> ParsePart(const std::string& text);

// The K-th of N consecutive ranges of `whole`, split by whole frames as evenly as integers allow:
// the first (frame count mod N) parts are one frame longer. Empty when N exceeds the frame count.
TFrameRange PartRange(const TFrameRange& whole, int index, int count);

// A digest of the production's data (the archive's bytes, or every file of the data folder with
// its name), as 16 hexadecimal digits; empty when it cannot be read.
std::string ProductionDigest(const TAssetSource& assets);

// The description in the metadata, one line of "key=value" words, and its reader (false for a
// text that is not a whole, consistent description, or one holding frames past `endSeconds`, the
// end of the production it is read for).
std::string DescribePart(const TPartInfo& part);
bool ReadPartDescription(const std::string& text, float endSeconds, TPartInfo& part);

// The name an export or a join to OUT writes under until it is complete: `OUT.<host>.<pid>.part`,
// or `OUT.<host>.<pid>.<stage>.part` for a further file of the same run (`stage`: a-z only).
std::string TemporaryOutputName(const std::string& outputFile, const std::string& stage = {});
// Removes the temporary files an export to OUT left on this machine when it was killed, for every
// pid that no longer runs; other machines' are left alone.
void RemoveAbandonedParts(const std::string& outputFile);

// Checks the parts (as capture --join does) and writes their pictures with the sound made once from
// the module into `outputFile`, through `temporary`, which is renamed at the end. "" when written,
// else why not (nothing is left behind then); `whole` is set to the frames written.
std::string JoinParts(const std::string& outputFile, const std::string& temporary,
                      const std::vector<std::string>& partFiles, const TAssetSource& assets, TFrameRange& whole);
// Checks each part on its own as the join does (every frame there and readable, rendered from this
// production's data): prints "PART: part K of N, frames A-B" on standard output for a good one and
// "capture: <problem>" on standard error for a bad one. 0 when every part is good, else 1.
int RunCheckParts(const std::vector<std::string>& partFiles, const TAssetSource& assets);
// Runs the join: 0 when OUT is written; 1, with one line on standard error naming the first
// problem, when the parts are not one export's parts or a file cannot be read or written (OUT is
// then not written).
int RunJoin(const std::string& outputFile, const std::vector<std::string>& partFiles, const TAssetSource& assets);
