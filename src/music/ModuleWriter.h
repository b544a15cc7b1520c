#pragma once
// The module writer beside the reader: turns a song description into a DMF file. The content tools
// compose music with it and the tests build their fixtures with it, one chunk at a time when a test
// needs an odd file.
#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteWriter.h"
#include "music/ModulePlayer.h"

struct TSampleDescription {
    std::string Name;
    std::vector<uint8_t> Data;  // the sample's bytes as played: signed 8-bit or 16-bit little-endian,
                                // stereo interleaved; its size is the sample length
    uint32_t LoopStart = 0;     // bytes
    uint32_t LoopEnd = 0;       // bytes
    uint16_t C4Rate = kDmfReferenceRate;
    uint8_t Volume = 255;
    bool Looped = false;
    bool Is16Bit = false;
    bool Stereo = false;
    bool Packed = false;  // stored with PackSample; the reader unpacks it
    std::vector<int32_t> JumpPoints;  // bytes, at most 255 are written
};

struct TPatternDescription {
    int RowCount = 64;
    uint8_t BeatByte = 0x40;  // rows per beat in the upper four bits; below 0x20 reads as 0x40
    std::vector<std::vector<TSector>> Tracks;  // [track][row]
    std::vector<TGlobalSector> Global;         // [row]
    // When set, written as the packed rows instead of encoding Tracks and Global (with RawTrackCount).
    std::vector<uint8_t> RawData;
    int RawTrackCount = 0;

    // The cell of a track or of the global track, growing the tables as needed.
    TSector& Cell(int track, int row);
    TGlobalSector& GlobalCell(int row);
};

struct TModuleDescription {
    uint8_t Version = 8;
    std::string TrackerName = "TARVEX  ";
    std::string SongName;
    std::string Composer;
    std::string Message;  // "CMSG" is written only when not empty
    uint16_t LoopStart = 0;
    uint16_t LoopEnd = 0;  // index of the last order played; 0 plays order 0 only
    std::vector<uint16_t> Orders;
    std::vector<TPatternDescription> Patterns;
    std::vector<TSampleDescription> Samples;
    bool WriteEnd = true;
};

// The whole module: DDMF, CMSG, SEQU, PATT, SMPI, SMPD, SMPJ, ENDE.
std::vector<uint8_t> WriteDmf(const TModuleDescription& module);

// Single chunks, tag included, for files a test composes itself.
void WriteDmfHeader(TByteWriter& out, const TModuleDescription& module);
void WriteDmfMessage(TByteWriter& out, const std::string& text);
void WriteDmfOrders(TByteWriter& out, const TModuleDescription& module);
void WriteDmfPatterns(TByteWriter& out, const std::vector<TPatternDescription>& patterns);
void WriteDmfSampleInfo(TByteWriter& out, const TModuleDescription& module);
void WriteDmfSampleData(TByteWriter& out, const std::vector<TSampleDescription>& samples);
void WriteDmfJumpPoints(TByteWriter& out, const std::vector<TSampleDescription>& samples);
void WriteDmfChunk(TByteWriter& out, const char* tag, const std::vector<uint8_t>& body);
void WriteDmfEnd(TByteWriter& out);

// The packed rows of one pattern, as the reader decodes them.
std::vector<uint8_t> EncodePatternRows(const TPatternDescription& pattern);
