// Fuzz entry for the parameter file: the whole-file reader, the reader bound to an effect and the
// tracks it fills. A file the whole-file reader accepts must come back byte for byte through the
// writer and through the text form; anything else it must refuse with a read error.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/Exceptions.h"
#include "common/Stream.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        TMemoryStream stream(bytes);
        const TParameterFile file = ReadParameterFile(stream, "fuzz.dat");
        if (WriteParameterFile(file) != bytes) std::abort();
        if (WriteParameterFile(ParameterFileFromText(ParameterFileToText(file), "fuzz.txt")) != bytes) std::abort();
    } catch (const TReadError&) {
    }

    // The effect reader with a few parameters, then every track asked at its ends, inside and
    // outside, the way effects and the camera editor ask.
    TEffect effect;
    const int parameterCount = int(size % 4);
    for (int p = 0; p < parameterCount; ++p)
        effect.Parameters.Add(std::make_unique<TEffectParameter>("p", -10.0f, 10.0f));
    try {
        TMemoryStream stream(bytes);
        LoadParameters(effect, stream, "fuzz.dat");
    } catch (const TReadError&) {
    }
    volatile float sink = 0;
    for (TEffectParameter& parameter : effect.Parameters) {
        const float span = parameter.TrackEnd - parameter.TrackStart;
        for (const float fraction : {-0.5f, 0.0f, 0.001f, 0.25f, 0.5f, 0.999f, 1.0f, 1.5f}) {
            const float T = parameter.TrackStart + span * fraction;
            sink = sink + parameter.ValueAt(T);
            const int K = parameter.NearestKey(T);
            sink = sink + parameter.KeyValue(K);
            parameter.SetKeyValue(K, parameter.KeyValue(K));
        }
    }
    effect.UpdateActive(float(size) / 10.0f);
    // The console would otherwise grow with every input.
    ConsoleShutdown();
    return 0;
}
