/*
 * Encodes or copies pictures, adds 16-bit stereo sound and writes both into one media file through
 * the FFmpeg libraries. When encoding, the caller takes a frame from a fixed pool with
 * AcquireFrame, fills it and hands it over with Submit; a worker thread converts, encodes and
 * writes it, then returns it to the pool. When copying, there is no worker: WriteCopiedFrame
 * writes finished packets on the caller's thread. Both ways send sound through QueueSound and end
 * in Drain, which Finish brings about. mutex_ guards the queues, the failure text and the times,
 * while the worker alone uses state_ from its start until it is joined.
 */
#include "VideoEncoder.h"

#include <chrono>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Incoming samples are taken to have this rate and channel count; nothing here resamples them.
constexpr int kSampleRate = 44100;
constexpr int kChannelCount = 2;
constexpr int64_t kAacBitRate = 192000;
// The speed and quality of H.264: x264's "veryfast" preset keeps encoding behind the software
// renderer at every size we measured, and a constant quality of 18 is visually lossless for the
// production's textures and gradients.
constexpr const char* kX264Preset = "veryfast";
constexpr const char* kX264Quality = "18";
// Encoders with no fixed frame size (PCM) get frames of this many samples.
constexpr int kDefaultAudioFrameSamples = 1024;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

AVCodecID AudioCodecId(TAudioCodec codec) {
    switch (codec) {
        case TAudioCodec::Aac: return AV_CODEC_ID_AAC;
        case TAudioCodec::Flac: return AV_CODEC_ID_FLAC;
        case TAudioCodec::Pcm: return AV_CODEC_ID_PCM_S16LE;
    }
    return AV_CODEC_ID_NONE;
}

AVCodecID VideoCodecId(TVideoCodec codec) {
    return codec == TVideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_FFV1;
}

bool Holds(const std::string& container, AVCodecID codec) {
    // The MP4 writer lists FLAC but refuses it when writing the header ("experimental"), so it is
    // refused here, before anything is rendered.
    if (container == "mp4" && codec == AV_CODEC_ID_FLAC) return false;
    // An unknown container name gives null. The query can also answer "not known" with a negative
    // code, and only a definite yes is accepted.
    const AVOutputFormat* format = av_guess_format(container.c_str(), nullptr, nullptr);
    return format && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

}  // namespace

// Holds the library objects of one output file. A null Video after a successful Open marks copy
// mode, which Finish and Drain go by. The two streams belong to Format and are freed with it.
struct TVideoEncoder::TState {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Audio = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    SwsContext* Scaler = nullptr;
    AVFrame* Picture = nullptr;
    AVFrame* Sound = nullptr;
    AVPacket* Packet = nullptr;
    int Width = 0;
    int Height = 0;
    int AudioFrameSamples = 0;
    std::vector<int16_t> PendingSamples;  // interleaved, fewer than one audio frame's worth
    // Counts pictures, one step of the video time base each; AudioPts counts samples per channel.
    int64_t VideoPts = 0;
    int64_t AudioPts = 0;
    // Lets Finish avoid draining a copy whose Open failed, since a trailer may only follow a
    // header.
    bool HeaderWritten = false;
    AVRational Rate{1, 60};  // copy mode: the time base of the packets handed in (one frame)

    // The free functions accept null, so a state left half built by a failed Open can be destroyed
    // as it is. The file handle is closed first because freeing the format context does not close
    // it.
    ~TState() {
        sws_freeContext(Scaler);
        av_frame_free(&Picture);
        av_frame_free(&Sound);
        av_packet_free(&Packet);
        avcodec_free_context(&Video);
        avcodec_free_context(&Audio);
        if (Format) {
            if (Format->pb) avio_closep(&Format->pb);
            avformat_free_context(Format);
        }
    }
};

TVideoEncoder::TVideoEncoder() = default;

// Destroying a std::thread that is still joinable would end the program. Copy mode has no thread,
// so its remaining sound and trailer are written only by an explicit Finish.
TVideoEncoder::~TVideoEncoder() {
    if (thread_.joinable()) Finish();
}

// An unknown name returns false and leaves codec as it was.
bool TVideoEncoder::VideoCodecByName(const std::string& name, TVideoCodec& codec) {
    if (name == "h264") codec = TVideoCodec::H264;
    else if (name == "ffv1") codec = TVideoCodec::Ffv1;
    else return false;
    return true;
}

bool TVideoEncoder::AudioCodecByName(const std::string& name, TAudioCodec& codec) {
    if (name == "aac") codec = TAudioCodec::Aac;
    else if (name == "flac") codec = TAudioCodec::Flac;
    else if (name == "pcm") codec = TAudioCodec::Pcm;
    else return false;
    return true;
}

bool TVideoEncoder::ContainerHolds(const std::string& container, TVideoCodec codec) {
    return Holds(container, VideoCodecId(codec));
}

bool TVideoEncoder::ContainerHolds(const std::string& container, TAudioCodec codec) {
    return Holds(container, AudioCodecId(codec));
}

// Goes from container to encoders, streams, converter and file header, then the frame pool and the
// thread. Everything that can be refused by a library comes before the thread starts, so a failed
// Open leaves no worker to join.
TEncoderStatus TVideoEncoder::Open(const TVideoSettings& settings, const std::string& path) {
    // The libraries' own statistics (x264's and AAC's summaries) would break the progress line;
    // their errors reach us as return codes and are reported in our words.
    av_log_set_level(AV_LOG_QUIET);
    state_ = std::make_unique<TState>();
    TState& s = *state_;
    s.Width = settings.Width;
    s.Height = settings.Height;
    int result = avformat_alloc_output_context2(&s.Format, nullptr, settings.Container.c_str(), path.c_str());
    if (result < 0 || !s.Format) {
        return OpenFailure("cannot make a " + settings.Container + " file: " + AvError(result));
    }
    // Some containers, MP4 among them, keep the codec's headers in the stream description instead
    // of the packets. The encoder has to be told before it is opened.
    const bool globalHeader = (s.Format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // Branches off before any video encoder is looked up, so copying H.264 works even where
    // libx264 is absent.
    if (settings.CopiedVideo) return OpenCopy(settings, path);

    // The picture.
    const AVCodec* videoCodec = settings.Video == TVideoCodec::H264 ? avcodec_find_encoder_by_name("libx264")
                                                                    : avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!videoCodec) {
        return OpenFailure(settings.Video == TVideoCodec::H264 ? "this libavcodec has no H.264 encoder (libx264)"
                                                               : "this libavcodec has no FFV1 encoder");
    }
    s.Video = avcodec_alloc_context3(videoCodec);
    s.Video->width = settings.Width;
    s.Video->height = settings.Height;
    // The time base is the rate turned over, so timestamps simply count frames: 30000/1001
    // frames/s gives 1001/30000 s per step.
    s.Video->time_base = AVRational{int(settings.Rate.Denominator), int(settings.Rate.Numerator)};
    s.Video->framerate = AVRational{int(settings.Rate.Numerator), int(settings.Rate.Denominator)};
    if (globalHeader) s.Video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVPixelFormat pixelFormat;
    if (settings.Video == TVideoCodec::H264) {
        // 4:2:0 with BT.709 colours in the limited range: what players expect of H.264 at any size.
        pixelFormat = AV_PIX_FMT_YUV420P;
        s.Video->color_range = AVCOL_RANGE_MPEG;
        s.Video->colorspace = AVCOL_SPC_BT709;
        s.Video->color_primaries = AVCOL_PRI_BT709;
        s.Video->color_trc = AVCOL_TRC_BT709;
        // These are the encoder's private options and take effect only if set before
        // avcodec_open2.
        av_opt_set(s.Video->priv_data, "preset", kX264Preset, 0);
        av_opt_set(s.Video->priv_data, "crf", kX264Quality, 0);
    } else {
        // RGB as rendered, so that a decoded frame is the rendered picture bit for bit.
        pixelFormat = AV_PIX_FMT_0RGB32;
        s.Video->level = 3;  // FFV1 version 3: slices, encoded in parallel
    }
    s.Video->pix_fmt = pixelFormat;
    if ((result = avcodec_open2(s.Video, videoCodec, nullptr)) < 0) {
        return OpenFailure(std::string("cannot open the ") + videoCodec->name + " encoder: " + AvError(result));
    }
    s.VideoStream = avformat_new_stream(s.Format, nullptr);
    // Must follow the opening, which is when the encoder fills in the header data copied here.
    avcodec_parameters_from_context(s.VideoStream->codecpar, s.Video);
    s.VideoStream->time_base = s.Video->time_base;
    s.VideoStream->avg_frame_rate = s.Video->framerate;

    if (TEncoderStatus sound = OpenSound(settings); !sound) return sound;

    // Source and destination sizes are equal, so this converts the pixel format without scaling.
    s.Scaler = sws_getContext(s.Width, s.Height, AV_PIX_FMT_BGRA, s.Width, s.Height, pixelFormat, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
    if (!s.Scaler) {
        return OpenFailure("cannot convert the picture's colours for this encoder");
    }
    if (settings.Video == TVideoCodec::H264) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Without this the converter would use its default BT.601 matrix, and the colours would
        // not match the BT.709 tags set above. The 1 marks the full-range source and the 0 the
        // limited-range result; brightness stays at 0, and contrast and saturation at 1.0, which
        // is 1 << 16 in fixed point.
        sws_setColorspaceDetails(s.Scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    s.Picture = av_frame_alloc();
    s.Picture->format = pixelFormat;
    s.Picture->width = s.Width;
    s.Picture->height = s.Height;
    s.Sound = av_frame_alloc();
    s.Packet = av_packet_alloc();
    // The buffer's size is worked out from the format, width and height, so those are set first.
    if ((result = av_frame_get_buffer(s.Picture, 0)) < 0) {
        return OpenFailure("out of memory for a frame: " + AvError(result));
    }

    if (TEncoderStatus file = OpenFile(settings, path); !file) return file;

    // The fixed pool bounds memory and holds the renderer back when encoding is slower. At
    // 1920x1080 each frame's pixels take 8294400 bytes. frames_ owns the frames; free_ and queued_
    // only pass pointers around.
    for (int i = 0; i < kQueueFrames; ++i) {
        frames_.push_back(std::make_unique<TEncoderFrame>());
        frames_.back()->Pixels.resize(size_t(s.Width) * size_t(s.Height) * 4);
        free_.push_back(frames_.back().get());
    }
    thread_ = std::thread([this] { Run(); });
    return {};
}

// Shared by encoding and copying: sound is encoded in both. It needs the format context and has to
// run before OpenFile, because every stream must exist when the header is written.
TEncoderStatus TVideoEncoder::OpenSound(const TVideoSettings& settings) {
    TState& s = *state_;
    const bool globalHeader = (s.Format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    int result = 0;
    const AVCodec* audioCodec = avcodec_find_encoder(AudioCodecId(settings.Audio));
    if (!audioCodec) {
        return OpenFailure("this libavcodec has no encoder for the chosen sound");
    }
    s.Audio = avcodec_alloc_context3(audioCodec);
    s.Audio->sample_rate = kSampleRate;
    av_channel_layout_default(&s.Audio->ch_layout, kChannelCount);
    // The AAC encoder takes floats with one plane per channel; the other two are given the
    // interleaved 16-bit samples as they come. EncodeSound chooses its conversion by this format.
    s.Audio->sample_fmt = settings.Audio == TAudioCodec::Aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    s.Audio->time_base = AVRational{1, kSampleRate};
    if (settings.Audio == TAudioCodec::Aac) s.Audio->bit_rate = kAacBitRate;
    if (globalHeader) s.Audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((result = avcodec_open2(s.Audio, audioCodec, nullptr)) < 0) {
        return OpenFailure(std::string("cannot open the ") + audioCodec->name + " encoder: " + AvError(result));
    }
    s.AudioFrameSamples = s.Audio->frame_size > 0 ? s.Audio->frame_size : kDefaultAudioFrameSamples;
    s.AudioStream = avformat_new_stream(s.Format, nullptr);
    avcodec_parameters_from_context(s.AudioStream->codecpar, s.Audio);
    s.AudioStream->time_base = s.Audio->time_base;

    return {};
}

TEncoderStatus TVideoEncoder::OpenFile(const TVideoSettings& settings, const std::string& path) {
    TState& s = *state_;
    // Tags go in before the header, where a container may store them.
    for (const auto& [key, value] : settings.Tags) av_dict_set(&s.Format->metadata, key.c_str(), value.c_str(), 0);
    int result = avio_open(&s.Format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return OpenFailure("cannot write " + path + ": " + AvError(result));
    // Writing the header may replace a stream's time base with one the container prefers, so
    // packets are rescaled to the stream's value when they are written.
    if ((result = avformat_write_header(s.Format, nullptr)) < 0) {
        return OpenFailure("cannot write the file's header: " + AvError(result));
    }
    s.HeaderWritten = true;
    return {};
}

// Sets up a file whose pictures arrive already encoded. Converter, picture frame, pool and thread
// are not made, so AcquireFrame and Submit have no part in this mode.
TEncoderStatus TVideoEncoder::OpenCopy(const TVideoSettings& settings, const std::string& path) {
    TState& s = *state_;
    s.Rate = AVRational{int(settings.Rate.Denominator), int(settings.Rate.Numerator)};
    s.VideoStream = avformat_new_stream(s.Format, nullptr);
    int result = avcodec_parameters_copy(s.VideoStream->codecpar, settings.CopiedVideo);
    if (result < 0) return OpenFailure("cannot copy the parts' picture settings: " + AvError(result));
    s.VideoStream->codecpar->codec_tag = 0;  // the tag of the parts' container may not be this one's
    s.VideoStream->time_base = s.Rate;
    s.VideoStream->avg_frame_rate = AVRational{int(settings.Rate.Numerator), int(settings.Rate.Denominator)};
    if (TEncoderStatus sound = OpenSound(settings); !sound) return sound;
    s.Packet = av_packet_alloc();
    s.Sound = av_frame_alloc();
    return OpenFile(settings, path);
}

// Expects timestamps counted in frames. With frames of 1/60 s and a stream time base of 1/15360 s,
// frame 3 becomes 768. The write takes over the packet's reference, so the caller gets the packet
// back blank.
bool TVideoEncoder::WriteCopiedFrame(AVPacket* packet, const std::vector<int16_t>& samples) {
    TState& s = *state_;
    av_packet_rescale_ts(packet, s.Rate, s.VideoStream->time_base);
    packet->stream_index = s.VideoStream->index;
    // The byte position in the source file means nothing in the new one; -1 stands for unknown.
    packet->pos = -1;
    if (const int result = av_interleaved_write_frame(s.Format, packet); result < 0) {
        Fail("cannot write a picture: " + AvError(result));
        return false;
    }
    return QueueSound(samples);
}

// Cuts sound of any length into the encoder's frame size and keeps the rest for the next call.
// With 735 samples per picture and frames of 1024, the first picture only fills the store; the
// second brings it to 1470, of which 1024 are encoded and 446 wait.
bool TVideoEncoder::QueueSound(const std::vector<int16_t>& samples) {
    TState& s = *state_;
    s.PendingSamples.insert(s.PendingSamples.end(), samples.begin(), samples.end());
    size_t used = 0;
    const size_t frameValues = size_t(s.AudioFrameSamples) * kChannelCount;
    while (s.PendingSamples.size() - used >= frameValues) {
        if (!EncodeSound(s.PendingSamples.data() + used, s.AudioFrameSamples)) return false;
        used += frameValues;
    }
    // Removing the used samples once, after the loop, moves the remainder only once.
    s.PendingSamples.erase(s.PendingSamples.begin(), s.PendingSamples.begin() + std::ptrdiff_t(used));
    return true;
}

// Blocks until the worker returns a frame or a failure is recorded; null means stop rendering and
// ask Finish for the reason. Samples comes back empty, but Pixels still holds an earlier picture
// and has to be overwritten completely.
TEncoderFrame* TVideoEncoder::AcquireFrame() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || failed_.load(); });
    if (failed_.load()) return nullptr;
    TEncoderFrame* frame = free_.front();
    free_.pop_front();
    frame->Samples.clear();
    return frame;
}

// The frame must come from AcquireFrame and belongs to the worker from here on. Frames are encoded
// in the order submitted, which also sets their timestamps.
void TVideoEncoder::Submit(TEncoderFrame* frame) {
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(frame);
    }
    // Caller and worker wait on the same condition variable for different things, so all waiters
    // are woken to test their own.
    changed_.notify_all();
}

// Keeps the message as well as returning it, so a later Finish reports the same failure. It locks
// mutex_ itself and must be called without it.
TEncoderStatus TVideoEncoder::OpenFailure(const std::string& message) {
    std::lock_guard lock(mutex_);
    failure_ = message;
    return {message};
}

TEncoderStatus TVideoEncoder::Finish() {
    // In copy mode nobody else drains; when encoding, the worker does it before it ends, and the
    // join below waits for that.
    if (state_ && !state_->Video && state_->HeaderWritten && !failed_.load()) Drain();
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so that the change cannot fall between the worker's test and its
            // wait, which would leave it asleep.
            finishing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Closing the file here, on the caller's thread, lets the caller rename it right after.
    state_.reset();
    std::lock_guard lock(mutex_);
    // An empty text means the file is complete. A second call finds no state and no thread, and
    // returns the same result.
    return {failure_};
}

TEncoderTimes TVideoEncoder::Times() const {
    std::lock_guard lock(mutex_);
    return times_;
}

// Keeps the first message, since later errors usually follow from it. The text is stored before
// failed_ is set, so whoever sees the flag finds the reason. Must be called without mutex_ held,
// as it locks it.
void TVideoEncoder::Fail(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = message;
    }
    failed_.store(true);
    changed_.notify_all();
}

void TVideoEncoder::Run() {
    for (;;) {
        TEncoderFrame* frame = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queued_.empty() || finishing_; });
            // Reached with an empty queue only when finishing, so every frame submitted before
            // Finish is taken first.
            if (queued_.empty()) break;
            frame = queued_.front();
            queued_.pop_front();
        }
        // Encoding runs outside the lock, so the caller can go on acquiring and submitting. After
        // a failure frames are still taken and returned, just not encoded, which lets the queue
        // run empty.
        if (!failed_.load()) EncodeFrame(*frame);
        {
            std::lock_guard lock(mutex_);
            free_.push_back(frame);
        }
        changed_.notify_all();
    }
    if (!failed_.load()) Drain();
}

namespace {

// Sends one frame (or the flush, for null) and writes every packet the encoder has ready.
int SendAndWrite(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVPacket* packet,
                 const AVFrame* frame) {
    // One frame in does not mean one packet out: an encoder that looks ahead may give none at
    // first and several later.
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) return result;
    // Emptying the encoder after each frame keeps it ready to accept the next one.
    while ((result = avcodec_receive_packet(codec, packet)) >= 0) {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        result = av_interleaved_write_frame(format, packet);
        if (result < 0) return result;
    }
    // EAGAIN says the encoder wants more input and EOF that a flush is complete; both are normal
    // ends of the loop.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
}

}  // namespace

bool TVideoEncoder::EncodeFrame(TEncoderFrame& frame) {
    TState& s = *state_;
    auto start = std::chrono::steady_clock::now();
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // new buffer in that case, so the picture being encoded is not painted over.
    int result = av_frame_make_writable(s.Picture);
    if (result < 0) {
        Fail("out of memory for a frame: " + AvError(result));
        return false;
    }
    // OpenGL's rows run bottom up: start at the last row and step backwards.
    const uint8_t* source[1] = {frame.Pixels.data() + size_t(s.Height - 1) * size_t(s.Width) * 4};
    // For 640x376 the start is 375 * 2560 = 960000 bytes in, and each step goes back 2560 bytes,
    // which turns the picture upright without another copy.
    const int sourceStride[1] = {-s.Width * 4};
    sws_scale(s.Scaler, source, sourceStride, 0, s.Height, s.Picture->data, s.Picture->linesize);
    const double conversion = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    s.Picture->pts = s.VideoPts++;
    result = SendAndWrite(s.Format, s.Video, s.VideoStream, s.Packet, s.Picture);
    if (result < 0) {
        Fail("cannot encode or write a picture: " + AvError(result));
        return false;
    }
    // Each picture's sound follows it at once, which keeps the two streams close together for the
    // interleaving writer. Its cost counts as encoding time.
    if (!QueueSound(frame.Samples)) return false;
    const double encoding = SecondsSince(start);

    // Times may be called from another thread meanwhile. Only pictures that went through
    // completely are counted.
    std::lock_guard lock(mutex_);
    times_.ConversionSeconds += conversion;
    times_.EncodingSeconds += encoding;
    return true;
}

// count is samples per channel, so samples holds twice as many values.
bool TVideoEncoder::EncodeSound(const int16_t* samples, int count) {
    TState& s = *state_;
    // Drops the previous buffer, which the encoder may still be using, and clears the frame's
    // fields; that is why all of them are set again before the new buffer is requested.
    av_frame_unref(s.Sound);
    s.Sound->nb_samples = count;
    s.Sound->format = s.Audio->sample_fmt;
    s.Sound->sample_rate = kSampleRate;
    av_channel_layout_copy(&s.Sound->ch_layout, &s.Audio->ch_layout);
    int result = av_frame_get_buffer(s.Sound, 0);
    if (result < 0) {
        Fail("out of memory for sound: " + AvError(result));
        return false;
    }
    if (s.Audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        auto* left = reinterpret_cast<float*>(s.Sound->data[0]);
        auto* right = reinterpret_cast<float*>(s.Sound->data[1]);
        for (int i = 0; i < count; ++i) {
            // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5; 32767 stays just below 1.0.
            left[i] = float(samples[2 * i]) / 32768.0f;
            right[i] = float(samples[2 * i + 1]) / 32768.0f;
        }
    } else {
        std::memcpy(s.Sound->data[0], samples, size_t(count) * kChannelCount * sizeof(int16_t));
    }
    // The timestamp is the number of samples sent before this frame, so sound is timed by its own
    // length and not by the pictures.
    s.Sound->pts = s.AudioPts;
    s.AudioPts += count;
    result = SendAndWrite(s.Format, s.Audio, s.AudioStream, s.Packet, s.Sound);
    if (result < 0) {
        Fail("cannot encode or write sound: " + AvError(result));
        return false;
    }
    return true;
}

// Runs once, after the last picture, on the worker when encoding and on the caller's thread when
// copying. The order matters: leftover sound first, then both encoders flushed, then the trailer,
// as no packet may follow it.
bool TVideoEncoder::Drain() {
    TState& s = *state_;
    // The last, shorter sound frame: every encoder offered here accepts one.
    if (!s.PendingSamples.empty() &&
        !EncodeSound(s.PendingSamples.data(), int(s.PendingSamples.size() / kChannelCount)))
        return false;
    s.PendingSamples.clear();
    // A null frame makes the encoder give up the pictures it holds back, and it takes no more
    // after that. Copy mode has no video encoder to flush.
    int result = s.Video ? SendAndWrite(s.Format, s.Video, s.VideoStream, s.Packet, nullptr) : 0;
    if (result >= 0) result = SendAndWrite(s.Format, s.Audio, s.AudioStream, s.Packet, nullptr);
    if (result >= 0) result = av_write_trailer(s.Format);
    // Buffered data is written out on closing, so a full disk may show only here. The handle is
    // set to null, which keeps TState's destructor from closing it again.
    if (result >= 0) result = avio_closep(&s.Format->pb);
    if (result < 0) {
        Fail("cannot finish the file: " + AvError(result));
        return false;
    }
    return true;
}
