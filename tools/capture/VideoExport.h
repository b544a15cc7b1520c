#pragma once
// capture --video: the production rendered offscreen at any size and frame rate into one video file
// with its sound, frame- and sample-exact (VideoTiming.h says which frames and samples a range holds).
//
// The picture: the demo's own frame loop, whose frame hooks show frame n at demo time n / rate,
// drawn into a framebuffer object of the requested size with the demo window's letterbox. The frames
// before the range go through the run-up first (small and unseen, most only advanced), because
// effects carry state from frame to frame (trails, particles, the water's phase): so a range that
// starts at b holds the same pictures as the same frames of a render that started earlier. The
// sound: the scene script's song, mixed by the demo's mixer frame by frame after one exact seek.
#include <string>

#include "VideoEncoder.h"
#include "assets/AssetSource.h"
#include "common/Production.h"
#include "engine/GLBinding.h"
#include "VideoTiming.h"

struct TVideoRequest {
    std::string OutputFile;
    int Width = 1920;
    int Height = 1080;
    TFrameRate Rate{60, 1};
    TFraction From{0, 1};
    TFraction To{int64_t(kDemoEndSeconds), 1};
    TVideoCodec Video = TVideoCodec::H264;
    TAudioCodec Audio = TAudioCodec::Aac;
    // --part K/N: only the K-th of N consecutive frame ranges of the range (0/0: the whole range).
    int PartIndex = 0;
    int PartCount = 0;
    // --renderer: what draws the frames.
    TRenderer Renderer = TRenderer::Gl1;
};

// The video options of the capture command line.
class TVideoOptions {
public:
    // Takes one of kVideoOptionNames with its value; false, with the message in Error, for a bad
    // value.
    bool Take(const std::string& option, const std::string& value);
    // A video option was given: the run is an export.
    bool Requested() const { return Given; }
    // Checks the options together (--video present, container, codecs, size, range) for a production
    // that ends at `endSeconds`; without --to the range runs to that end. "" when they are fine, else
    // the message for standard error (bad usage, exit 2).
    std::string Validate(float endSeconds);

    TVideoRequest Request;
    std::string Error;
    bool Given = false;
    bool ToGiven = false;
};

// The options of the export, each taking a value.
inline constexpr const char* kVideoOptionNames[] = {"--video", "--size", "--fps", "--from", "--to", "--codec", "--audio", "--part"};

// The lines for capture's usage text.
extern const char* const kVideoUsage;

// Runs the export: 0 when the file is written, 1 on missing assets or a failed write, 130 or 143
// when SIGINT or SIGTERM stopped it (the frames done so far are kept in a ".partial" file).
int RunVideoExport(const TVideoRequest& request, const TAssetSource& assets);
