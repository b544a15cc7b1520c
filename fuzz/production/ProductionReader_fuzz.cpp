// Fuzz entry for the production file: any bytes must read or be refused with a production error,
// and a production that reads must come back the same through the writer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "production/Production.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TProduction production;
    try {
        production = ReadProduction(text, "fuzz.txt");
    } catch (const TProductionError&) {
        return 0;  // refused with its line: as it should be
    }
    // What the reader took, the writer must give back in a form the reader takes again, the same.
    const std::string written = WriteProduction(production);
    try {
        const TProduction again = ReadProduction(written, "fuzz.txt");
        if (again.Effects.size() != production.Effects.size() || again.Greetings != production.Greetings ||
            again.MusicModule != production.MusicModule || WriteProduction(again) != written)
            std::abort();
    } catch (const TProductionError&) {
        std::abort();
    }
    return 0;
}
