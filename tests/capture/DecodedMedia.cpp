/*
 * Decodes a media file with FFmpeg into plain memory, so that its contents can be compared.
 * DecodeMedia describes each stream and opens a decoder for it where one exists, then feeds
 * packets to the decoders and finally drains them. Receive passes the finished frames on as RGB
 * pictures or interleaved 16-bit samples. Streams of the same kind add to the same list.
 */
#include "DecodedMedia.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Owns its context, so it must not be copied; the vector in DecodeMedia is built at its final size
// for that reason. Freeing a null context does nothing.
struct TDecoder {
    AVCodecContext* Context = nullptr;
    ~TDecoder() { avcodec_free_context(&Context); }
};

void KeepPicture(const AVFrame& frame, TDecodedMedia& media) {
    media.Width = frame.width;
    media.Height = frame.height;
    // Three bytes a pixel with no padding between rows: 320 by 240 gives rows of 960 bytes and
    // 230400 in all. Source and target sizes are equal, so the scaler only converts the pixel
    // format.
    std::vector<uint8_t> rgb(size_t(frame.width) * size_t(frame.height) * 3);
    SwsContext* scaler = sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                                        frame.height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* destination[1] = {rgb.data()};
    const int stride[1] = {frame.width * 3};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, destination, stride);
    sws_freeContext(scaler);
    media.Pictures.push_back(std::move(rgb));
}

void KeepSound(const AVFrame& frame, TDecodedMedia& media) {
    // Counts samples per channel: a stereo frame of 1024 adds 1024 here but 2048 values to
    // Samples. Formats other than the two below are counted without keeping their values.
    media.SampleFrames += frame.nb_samples;
    const int channels = frame.ch_layout.nb_channels;
    if (frame.format == AV_SAMPLE_FMT_S16) {
        const auto* samples = reinterpret_cast<const int16_t*>(frame.data[0]);
        media.Samples.insert(media.Samples.end(), samples, samples + size_t(frame.nb_samples) * size_t(channels));
    } else if (frame.format == AV_SAMPLE_FMT_S16P) {
        // Planar sound has one array per channel, so it is woven into the packed order: left 0,
        // right 0, left 1, right 1.
        for (int i = 0; i < frame.nb_samples; ++i)
            for (int c = 0; c < channels; ++c) media.Samples.push_back(reinterpret_cast<const int16_t*>(frame.data[c])[i]);
    }
}

void Receive(AVCodecContext* context, AVFrame* frame, TDecodedMedia& media) {
    // One packet may yield no frame or several. A negative result ends the loop, be it a need for
    // more input or the end of a drained decoder.
    while (avcodec_receive_frame(context, frame) >= 0) {
        if (context->codec_type == AVMEDIA_TYPE_VIDEO) KeepPicture(*frame, media);
        else KeepSound(*frame, media);
        av_frame_unref(frame);
    }
}

}  // namespace

bool DecodeMedia(const std::string& path, TDecodedMedia& media, std::string& error) {
    media = TDecodedMedia{};
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open " + path;
        return false;
    }
    // Closes the input on every return from here on. The decoders are declared later and so are
    // freed before it.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(format, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(format, nullptr) < 0) {
        error = "no stream information in " + path;
        return false;
    }
    media.Format = format->iformat->name;
    std::vector<TDecoder> decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        TDecodedStream stream;
        stream.Kind = av_get_media_type_string(parameters->codec_type);
        stream.Codec = avcodec_get_name(parameters->codec_id);
        stream.Width = parameters->width;
        stream.Height = parameters->height;
        stream.SampleRate = parameters->sample_rate;
        stream.Channels = parameters->ch_layout.nb_channels;
        stream.FrameRateNumerator = format->streams[i]->avg_frame_rate.num;
        stream.FrameRateDenominator = format->streams[i]->avg_frame_rate.den;
        media.Streams.push_back(stream);
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        // The stream stays listed, but its context remains null and its packets are skipped below.
        if (!codec) continue;
        decoders[i].Context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i].Context, parameters);
        if (avcodec_open2(decoders[i].Context, codec, nullptr) < 0) {
            error = "cannot open the decoder for stream " + std::to_string(i);
            return false;
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        AVCodecContext* context = decoders[size_t(packet->stream_index)].Context;
        if (context && avcodec_send_packet(context, packet) >= 0) Receive(context, frame, media);
        av_packet_unref(packet);
    }
    // A null packet tells a decoder that input has ended, so it releases frames it held back for
    // reordering or delay. Without this the last pictures could be missing.
    for (TDecoder& decoder : decoders)
        if (decoder.Context && avcodec_send_packet(decoder.Context, nullptr) >= 0) Receive(decoder.Context, frame, media);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return true;
}
