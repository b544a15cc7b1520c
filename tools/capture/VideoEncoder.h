#pragma once
// The video file: picture and sound encoded with libavcodec and written with libavformat, on a
// thread of its own.
//
// Threads: the GL thread fills frames (pixels read back, the frame's sound samples) and submits
// them; the encoder thread converts the pixels with libswscale, encodes both streams and writes the
// file. A bounded queue of kQueueFrames frames sits between them, so memory stays bounded and the
// GL thread waits only when the encoder is that far behind. Everything below the public calls is the
// encoder thread's, until Finish has joined it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VideoTiming.h"

struct AVCodecParameters;
struct AVPacket;

enum class TVideoCodec { H264, Ffv1 };
enum class TAudioCodec { Aac, Flac, Pcm };

struct TVideoSettings {
    std::string Container;  // "mp4" or "matroska"
    int Width = 0;
    int Height = 0;
    TFrameRate Rate{60, 1};
    TVideoCodec Video = TVideoCodec::H264;
    TAudioCodec Audio = TAudioCodec::Aac;
    // Written into the container's metadata (a part's description).
    std::vector<std::pair<std::string, std::string>> Tags;
    // Set for a join: the picture is not encoded but copied, packet by packet, from parts encoded
    // with these parameters (WriteCopiedFrame); everything then runs on the caller's thread.
    const AVCodecParameters* CopiedVideo = nullptr;
};

// One frame on its way to the file.
struct TEncoderFrame {
    std::vector<uint8_t> Pixels;   // Width x Height BGRA, bottom row first (as OpenGL reads them)
    std::vector<int16_t> Samples;  // the frame's sound, interleaved stereo
};

// Seconds the encoder thread spent, for the speed report.
struct TEncoderTimes {
    double ConversionSeconds = 0;  // colour conversion and flip
    double EncodingSeconds = 0;    // both encoders and the muxer
};

// What an encoder call gave: success, or what failed in our words.
struct TEncoderStatus {
    std::string Failure;  // empty on success
    explicit operator bool() const { return Failure.empty(); }
};

class TVideoEncoder {
public:
    static constexpr int kQueueFrames = 3;

    TVideoEncoder();
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // Opens path for writing in the settings' container with both encoders and starts the encoder
    // thread; fails when a library refuses.
    TEncoderStatus Open(const TVideoSettings& settings, const std::string& path);
    // A frame to fill, waiting while the queue is full. Null once the encoder has failed.
    TEncoderFrame* AcquireFrame();
    // Hands the frame from AcquireFrame to the encoder thread.
    void Submit(TEncoderFrame* frame);
    // Copy mode: writes one picture packet, its time in frames from the file's first frame
    // (pts and dts), and encodes the frame's sound behind it, as Submit does for a rendered frame.
    bool WriteCopiedFrame(AVPacket* packet, const std::vector<int16_t>& samples);
    // Encodes what was submitted, flushes both encoders and closes the file; fails with the first
    // thing that failed on the way (the open included).
    TEncoderStatus Finish();
    bool Failed() const { return failed_.load(); }
    TEncoderTimes Times() const;

    // The codec names for the command line; nullptr-free tables for the usage text.
    static bool VideoCodecByName(const std::string& name, TVideoCodec& codec);
    static bool AudioCodecByName(const std::string& name, TAudioCodec& codec);
    // Whether the container can hold the codec (e.g. MP4 cannot hold PCM sound).
    static bool ContainerHolds(const std::string& container, TVideoCodec codec);
    static bool ContainerHolds(const std::string& container, TAudioCodec codec);

private:
    struct TState;
    void Run();
    void Fail(const std::string& message);
    TEncoderStatus OpenFailure(const std::string& message);
    TEncoderStatus OpenSound(const TVideoSettings& settings);
    TEncoderStatus OpenFile(const TVideoSettings& settings, const std::string& path);
    TEncoderStatus OpenCopy(const TVideoSettings& settings, const std::string& path);
    bool QueueSound(const std::vector<int16_t>& samples);
    bool EncodeFrame(TEncoderFrame& frame);
    bool EncodeSound(const int16_t* samples, int count);
    bool Drain();

    std::unique_ptr<TState> state_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<TEncoderFrame>> frames_;
    std::deque<TEncoderFrame*> free_;
    std::deque<TEncoderFrame*> queued_;
    bool finishing_ = false;
    std::atomic<bool> failed_{false};
    std::string failure_;  // the first failure, for Finish
    TEncoderTimes times_;
};
