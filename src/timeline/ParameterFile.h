#pragma once
// The parameter file: as it stands on disk, independent of any effect (the content tools read and
// write it whole, tracks and keys included, so that a file survives a round trip byte for byte), and
// read into or written from an effect's track set.
//
// Layout, little-endian, no header, magic or version:
//   effect name   int32 length n, n bytes of text
//   start         int32, tenths of a second
//   end           int32, tenths of a second
//   tracks        records up to the end of the file, one per parameter of the effect
// A track record:
//   name          int32 length n, n bytes of text
//   flags         4 bytes: Flag1, Flag3, Flag2, Smooth (the middle two crossed)
//   key count     int32 k
//   keys          k times: float32 time (0..500), float32 value (percent)
#include <cstdint>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "timeline/Track.h"

struct TParameterTrack {
    std::string Name;
    uint8_t Flag1 = 1;
    uint8_t Flag2 = 1;
    uint8_t Flag3 = 0;
    uint8_t Smooth = 0;
    std::vector<TKeySlot> Keys;  // every key in the file, even past kMaxKeyCount
};

struct TParameterFile {
    std::string EffectName;
    int32_t StartTime = 0;  // tenths of a second
    int32_t EndTime = 0;    // tenths of a second
    std::vector<TParameterTrack> Tracks;
};

// Reads the whole stream as a parameter file: every track record until the end. A stream that
// ends inside a field, a negative length or count, or a name running past the end raises
// TReadError naming fileName and the field. Both readers take the stream's bytes whole and decode
// them through TByteReader; no length or count from the file sizes anything beyond those bytes.
TParameterFile ReadParameterFile(TStream& stream, const std::string& fileName);

std::vector<uint8_t> WriteParameterFile(const TParameterFile& file);
// The set's Name, StartTime, EndTime and one track per parameter with its KeyCount keys.
std::vector<uint8_t> WriteParameterFile(const TTrackSet& tracks);

// Reads a parameter file into the track set: its Name, StartTime, EndTime and one track record per
// parameter, in list order, while the stream has bytes left; records beyond the set's parameters
// are not read. fileName only labels errors. A stream that ends inside a field raises TReadError
// naming the file and the field.
void LoadParameters(TTrackSet& tracks, TStream& stream, const std::string& fileName);

// The reader bound to a track set (an effect), in the form the asset loader calls; errors name the
// file Name + ".dat" as it was when the reader was called.
TStreamReader ParameterFileReader(TTrackSet& tracks);
