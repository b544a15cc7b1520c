// Fuzz entry point for the texture loader's BMP reader. Every accepted picture is walked whole by the
// turns an effect applies, so a buffer of the wrong size shows up under AddressSanitizer.
#include <cstddef>
#include <cstdint>

#include "assets/TextureImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TTextureImage texture;
    if (texture.LoadBmpFromMemory(data, size)) {
        texture.MirrorHorizontal();
        texture.FlipVertical();
    }
    return 0;
}
