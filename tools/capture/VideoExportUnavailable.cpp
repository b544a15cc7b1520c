// capture --video where the video libraries are not part of the build (the Windows build): the
// options are known, so that asking for a video gets a plain answer rather than "unknown option".
#include "VideoExport.h"
#include "VideoParts.h"

#include <cstdio>

const char* const kVideoUsage =
    "  (this build has no video export: --video and its options need the Linux build)\n";

bool TVideoOptions::Take(const std::string& option, const std::string&) {
    Given = true;
    Error = option + ": this build has no video export; make videos with the Linux build";
    return false;
}

std::string TVideoOptions::Validate(float) {
    return "this build has no video export; make videos with the Linux build";
}

int RunVideoExport(const TVideoRequest&, const TAssetSource&) {
    return 2;
}

int RunCheckParts(const std::vector<std::string>&, const TAssetSource&) {
    std::fprintf(stderr, "capture: --check-parts: this build has no video export; check parts with the Linux build\n");
    return 2;
}

int RunJoin(const std::string&, const std::vector<std::string>&, const TAssetSource&) {
    std::fprintf(stderr, "capture: --join: this build has no video export; join parts with the Linux build\n");
    return 2;
}
