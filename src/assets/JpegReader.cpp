// TTextureImage: the JPEG reader. Pictures come through the program-wide asset loader (from the archive or
// the data folder) and are decoded with libjpeg at full size, 8 bits a channel.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "assets/Loader.h"
#include "assets/TextureImage.h"

namespace {

// libjpeg's work memory beyond the output rows (a progressive picture keeps every coefficient):
// generous for the largest accepted side, and a cap that a hostile header cannot lift.
constexpr long kMaxJpegWorkingBytes = long(1) << 30;

// Huffman coding spends at least one bit on every 8 x 8 block of the full-resolution component, so
// a whole picture holds at most 512 pixels per byte of file. Arithmetic coding has no such floor,
// and a cut-off arithmetic-coded picture decodes without a warning: without this bound a header of
// a hundred bytes could claim 16384 x 16384 pixels and cost a gigabyte and half a minute.
constexpr uint64_t kMaxJpegPixelsPerByte = 512;

struct TJpegErrorManager {
    jpeg_error_mgr manager;  // first, so the library's pointer to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];  // the decoder's own words for what it refused
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegErrorManager*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// A warning means the decoder met damaged data and is making up what follows (a cut-off file
// decodes to grey): refuse the picture instead of keeping a partial one. Trace messages are dropped.
void OnJpegMessage(j_common_ptr info, int level) {
    if (level < 0) OnJpegError(info);
}

// Plain data only: the functions below set jump points and hold nothing with a destructor.
struct TJpegSession {
    jpeg_decompress_struct decoder;
    TJpegErrorManager error;
    bool created;
    const char* refusal;  // a limit of ours that refused the picture, or null
};

bool StartDecode(TJpegSession& s, const uint8_t* data, size_t size) {
    s.decoder.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = OnJpegError;
    s.error.manager.emit_message = OnJpegMessage;
    if (setjmp(s.error.jump)) return false;
    jpeg_create_decompress(&s.decoder);
    s.created = true;
    s.decoder.mem->max_memory_to_use = kMaxJpegWorkingBytes;
    jpeg_mem_src(&s.decoder, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s.decoder, TRUE) != JPEG_HEADER_OK) return false;
    if (s.decoder.image_width == 0 || s.decoder.image_height == 0 || s.decoder.image_width > kMaxTextureSide ||
        s.decoder.image_height > kMaxTextureSide) {
        s.refusal = "picture size out of range";
        return false;
    }
    if (uint64_t(s.decoder.image_width) * s.decoder.image_height > uint64_t(size) * kMaxJpegPixelsPerByte) {
        s.refusal = "picture larger than its file can hold";
        return false;
    }
    // Straight into the texture layout: red, green, blue and an opaque fourth byte.
    s.decoder.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&s.decoder);
    if (s.decoder.output_components != 4) s.refusal = "unsupported colour layout";
    return s.decoder.output_components == 4;
}

bool ReadScanlines(TJpegSession& s, uint8_t* pixels) {
    if (setjmp(s.error.jump)) return false;
    const size_t rowBytes = size_t(s.decoder.output_width) * 4;
    constexpr int kRowsPerCall = 16;  // at least the decoder's own output block height
    JSAMPROW rows[kRowsPerCall];
    while (s.decoder.output_scanline < s.decoder.output_height) {
        const JDIMENSION first = s.decoder.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, s.decoder.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels + size_t(first + i) * rowBytes;
        jpeg_read_scanlines(&s.decoder, rows, count);
    }
    jpeg_finish_decompress(&s.decoder);
    return true;
}

}  // namespace

bool TTextureImage::LoadJpeg(const std::string& fileName) {
    FreeImage();
    if (!Loader) return false;
    std::vector<uint8_t> bytes;
    try {
        Loader->LoadStream(fileName, [&bytes](TStream& stream) { bytes = stream.ReadAll(); });
    } catch (...) {
        return false;
    }
    // A missing file in folder mode never calls the reader and leaves no bytes: the decoder then
    // finds no picture. The loader has counted it; a picture that is there but does not decode is
    // counted here.
    if (DecodeJpeg(bytes.data(), bytes.size())) return true;
    if (!bytes.empty()) Loader->ReportUnusable(fileName, RefusedBecause);
    return false;
}

bool TTextureImage::LoadJpegFromMemory(const uint8_t* data, size_t size) {
    FreeImage();
    return DecodeJpeg(data, size);
}

bool TTextureImage::DecodeJpeg(const uint8_t* data, size_t size) {
    RefusedBecause = "empty file";
    if (size == 0) return false;
    TJpegSession s{};
    bool ok = StartDecode(s, data, size);
    if (ok) {
        BitsPerPixel = 8;
        ok = AllocatePixels(s.decoder.output_width, s.decoder.output_height) && ReadScanlines(s, Pixels.get());
    }
    if (s.created) jpeg_destroy_decompress(&s.decoder);
    if (!ok) {
        RefusedBecause = s.refusal ? s.refusal : s.error.message[0] ? s.error.message : "not a picture";
        FreeImage();
        return false;
    }
    RefusedBecause.clear();
    FinishImage();
    // The decoder delivers the top row first, already in the order a bottom-up bitmap turned by 180
    // degrees has; only the turn's mirroring is left to do.
    MirrorHorizontal();
    return true;
}
