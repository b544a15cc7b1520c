#pragma once
// Reads a media file back with libavformat and libavcodec, as a player would: the streams' layout,
// every picture as RGB rows (top row first) and the sound as 16-bit interleaved samples.
#include <cstdint>
#include <string>
#include <vector>

struct TDecodedStream {
    std::string Kind;   // "video" or "audio"
    std::string Codec;  // libavcodec's name: "h264", "ffv1", "aac", "flac", "pcm_s16le", "png"
    int Width = 0;
    int Height = 0;
    int SampleRate = 0;
    int Channels = 0;
    int FrameRateNumerator = 0;
    int FrameRateDenominator = 0;
};

struct TDecodedMedia {
    std::string Format;  // the demuxer's name
    std::vector<TDecodedStream> Streams;
    std::vector<std::vector<uint8_t>> Pictures;  // Width x Height x 3 bytes each
    int Width = 0;
    int Height = 0;
    std::vector<int16_t> Samples;  // interleaved; for 16-bit sound only
    int64_t SampleFrames = 0;      // sound frames decoded, of any sample format
};

// False with error set when the file cannot be opened or decoded.
bool DecodeMedia(const std::string& path, TDecodedMedia& media, std::string& error);
