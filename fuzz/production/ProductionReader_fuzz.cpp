// Fuzz entry for the production file: any bytes must read or be refused with a production error,
// and a production that reads must come back the same through the writer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "production/Production.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const TProduction production = ReadProduction(text, "fuzz.txt");
        const std::string written = WriteProduction(production);
        const TProduction again = ReadProduction(written, "fuzz.txt");
        if (again.Effects.size() != production.Effects.size() || again.Greetings != production.Greetings ||
            WriteProduction(again) != written)
            std::abort();
    } catch (const TProductionError&) {
    }
    return 0;
}
