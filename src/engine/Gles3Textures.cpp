// Textures: names, images and parameters pass through to ES, with what GL 1.1 needs on top: the
// record of which levels exist (an incomplete texture turns texturing off in GL 1.1), GL_CLAMP as
// ES's edge clamp, BGRA images swapped to RGBA, the level queries and glGetTexImage (read back
// through a framebuffer, as ES has no texture read-back), and GLU's mipmap builder.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

namespace {

// ES 3.0 has no such wrap mode, so TexParameteri must replace this value before the call reaches
// ES.
constexpr GLenum kClamp = 0x2900;  // GL 1.1's GL_CLAMP

// Any value other than the two plain filters counts as a mipmap filter, so an unexpected one makes
// TextureComplete ask for the whole chain.
bool IsMipmapFilter(GLint filter) { return filter != GL_NEAREST && filter != GL_LINEAR; }

}  // namespace

// Works from the layer's own record and never asks ES. The record is filled by BindTexture,
// TexParameteri and TexImage2D, so an upload that went round them would not count here. Name 0 and
// a name that was never bound are both incomplete.
bool TextureComplete(GLuint name) {
    if (name == 0) return false;
    auto found = Layer->Textures.find(name);
    if (found == Layer->Textures.end()) return false;
    const TTextureInfo& info = found->second;
    auto base = info.Levels.find(0);
    if (base == info.Levels.end() || base->second[0] <= 0 || base->second[1] <= 0) return false;
    // Without a mipmap filter only level 0 is sampled, so the other levels may be missing or of
    // the wrong size.
    if (!IsMipmapFilter(info.MinFilter)) return true;
    int width = base->second[0], height = base->second[1];
    // Each side halves, rounding down, and stays at 1 once there, until both are 1. An 8x2 base
    // needs 4x1, 2x1 and 1x1 at levels 1 to 3; one missing or wrongly sized level fails the
    // texture.
    for (int level = 1; width > 1 || height > 1; ++level) {
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        auto at = info.Levels.find(level);
        if (at == info.Levels.end() || at->second[0] != width || at->second[1] != height) return false;
    }
    return true;
}

namespace entry {

// The new names get no record yet. BindTexture makes it, so IsTexture answers false for a name
// that was generated but not bound.
void APIENTRY GenTextures(GLsizei n, GLuint* textures) {
    FlushPending();
    ES.glGenTextures(n, textures);
}

void APIENTRY DeleteTextures(GLsizei n, const GLuint* textures) {
    FlushPending();
    for (GLsizei i = 0; i < n; ++i) {
        Layer->Textures.erase(textures[i]);
        // GL falls back to texture 0 when the bound texture is deleted, and the cached binding
        // must follow. If it kept the old name, and ES later gave that name out again, BindTexture
        // would take it as already bound and skip the ES call.
        if (Layer->S.BoundTexture == textures[i]) Layer->S.BoundTexture = 0;
    }
    ES.glDeleteTextures(n, textures);
}

GLboolean APIENTRY IsTexture(GLuint texture) { return Layer->Textures.count(texture) ? GL_TRUE : GL_FALSE; }

void APIENTRY BindTexture(GLenum target, GLuint texture) {
    // The arguments are captured by value, so the recorded call does not depend on the caller's
    // variables when it runs later.
    if (RecordIntoList([=] { BindTexture(target, texture); })) return;
    if (target != GL_TEXTURE_2D) return ReportOutside("glBindTexture", "with a target other than GL_TEXTURE_2D");
    // Binding the same texture again returns before the flush, so repeated binds do not break up
    // pending work. This relies on S.BoundTexture matching the ES binding at all times.
    if (Layer->S.BoundTexture == texture) return;
    FlushPending();
    Layer->S.BoundTexture = texture;
    // The lookup alone creates an empty record. From here IsTexture answers true, while
    // TextureComplete stays false until level 0 has been given an image.
    if (texture) Layer->Textures[texture];
    ES.glBindTexture(GL_TEXTURE_2D, texture);
}

void APIENTRY TexParameteri(GLenum target, GLenum pname, GLint param) {
    if (RecordIntoList([=] { TexParameteri(target, pname, param); })) return;
    FlushPending();
    if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GLint(kClamp)) param = GL_CLAMP_TO_EDGE;
    if (pname == GL_GENERATE_MIPMAP) return ReportOutside("glTexParameteri", "with GL_GENERATE_MIPMAP");
    // TextureComplete needs this filter to decide whether the smaller levels matter. Texture 0 has
    // no record, so its filter goes to ES only.
    if (pname == GL_TEXTURE_MIN_FILTER && Layer->S.BoundTexture) Layer->Textures[Layer->S.BoundTexture].MinFilter = param;
    ES.glTexParameteri(target, pname, param);
}

// GL's enum values are small enough for a float to hold exactly, so the conversion back to an
// integer loses nothing. List recording is left to TexParameteri.
void APIENTRY TexParameterf(GLenum target, GLenum pname, GLfloat param) { TexParameteri(target, pname, GLint(param)); }

void APIENTRY TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                         GLenum format, GLenum type, const GLvoid* pixels) {
    FlushPending();
    if (target != GL_TEXTURE_2D || border != 0 || type != GL_UNSIGNED_BYTE)
        return ReportOutside("glTexImage2D", "with a target, border or type the layer does not carry out");
    if (format != GL_RGBA && format != GL_BGRA)
        return ReportOutside("glTexImage2D", "with a format other than GL_RGBA or GL_BGRA");
    // ES takes RGBA bytes into an RGBA8 texture; BGRA bytes are swapped here.
    std::vector<uint8_t> swapped;
    // The caller's pixels are const, so the swap of bytes 0 and 2 in each pixel is done on a copy,
    // which must live until the upload below. Null pixels skip this and reach ES as null, which
    // reserves the level without filling it.
    if (format == GL_BGRA && pixels) {
        const auto* in = static_cast<const uint8_t*>(pixels);
        swapped.assign(in, in + size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i], swapped[i + 2]);
        pixels = swapped.data();
    }
    // Unlike the checks above this one only reports: the image is still uploaded and its level
    // recorded.
    if (internalFormat != GL_RGBA && internalFormat != GL_RGBA8 && internalFormat != 4)
        ReportOutside("glTexImage2D", "with an internal format other than RGBA (stored as RGBA)");
    ES.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The format kept is the one the caller asked for, not the GL_RGBA8 that ES was given, so
    // GetTexLevelParameteriv hands back the caller's own value.
    if (Layer->S.BoundTexture) Layer->Textures[Layer->S.BoundTexture].Levels[level] = {width, height, internalFormat};
}

void APIENTRY GetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    // Set first, so that every early return leaves a defined answer: a level that was never given
    // reads as 0.
    params[0] = 0;
    if (target != GL_TEXTURE_2D || !Layer->S.BoundTexture) return;
    const TTextureInfo& info = Layer->Textures[Layer->S.BoundTexture];
    auto found = info.Levels.find(level);
    if (found == info.Levels.end()) return;
    switch (pname) {
    case GL_TEXTURE_WIDTH: params[0] = found->second[0]; return;
    case GL_TEXTURE_HEIGHT: params[0] = found->second[1]; return;
    case GL_TEXTURE_INTERNAL_FORMAT: params[0] = found->second[2]; return;
    default: ReportOutside("glGetTexLevelParameteriv", "with a parameter the layer does not carry out");
    }
}

void APIENTRY GetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
    FlushPending();
    if (target != GL_TEXTURE_2D || format != GL_RGBA || type != GL_UNSIGNED_BYTE || !Layer->S.BoundTexture)
        return ReportOutside("glGetTexImage", "other than GL_RGBA bytes of the bound texture");
    const TTextureInfo& info = Layer->Textures[Layer->S.BoundTexture];
    auto found = info.Levels.find(level);
    if (found == info.Levels.end()) return;
    // Binding to GL_FRAMEBUFFER replaces both the draw and the read binding, so each is saved and
    // put back on its own.
    GLint drawFramebuffer = 0, readFramebuffer = 0, packBuffer = 0;
    ES.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    ES.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    ES.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    // Made on first use and kept in the layer for later read-backs.
    if (!Layer->ReadFramebuffer) ES.glGenFramebuffers(1, &Layer->ReadFramebuffer);
    ES.glBindFramebuffer(GL_FRAMEBUFFER, Layer->ReadFramebuffer);
    ES.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Layer->S.BoundTexture, level);
    // With a pack buffer bound, ES would take the pixels pointer as an offset into that buffer
    // instead of an address in memory.
    ES.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Rows of 4-byte pixels are tight at any pack alignment.
    ES.glReadPixels(0, 0, found->second[0], found->second[1], GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Detached again so that the kept framebuffer does not hold on to a texture that
    // DeleteTextures removes later.
    ES.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    ES.glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    ES.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    ES.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
}

}  // namespace entry

// GLU's choice of side for a texture that is not a power of two: the power of two nearest in its
// own sense (a value whose two top bits are set rounds up), halved while above the largest size.
int GluNearestPower(int value) {
    // The value is shifted down until its top bits show 1 or 3. 5 goes 5, 2, 1 and gives 4; 6 goes
    // 6, 3 and gives 2 * 4 = 8.
    int power = 1;
    if (value <= 0) return 1;
    for (;;) {
        if (value == 1) return power;
        if (value == 3) return power * 4;
        value >>= 1;
        power *= 2;
    }
}

// GLU's box filter from one size to another: each output pixel averages the input area it covers,
// partial pixels at the edges weighted by the part covered, and is truncated to a byte.
std::vector<uint8_t> GluScaleImage(const uint8_t* in, int widthIn, int heightIn, int widthOut, int heightOut) {
    std::vector<uint8_t> out(size_t(widthOut) * size_t(heightOut) * 4);
    const float convy = float(heightIn) / float(heightOut);
    const float convx = float(widthIn) / float(widthOut);
    const int convyInt = int(std::floor(convy));
    const float convyFloat = convy - float(convyInt);
    const int convxInt = int(std::floor(convx));
    const float convxFloat = convx - float(convxInt);
    // Input pixels per output pixel. The weights added for an output pixel are divided by this to
    // make an average: going from 3 pixels to 2 across, the first takes weights 1 and 0.5 and
    // divides by 1.5.
    const float area = convx * convy;
    const auto pixel = [&](int x, int y) {
        x = std::clamp(x, 0, widthIn - 1);
        y = std::clamp(y, 0, heightIn - 1);
        return in + (size_t(y) * size_t(widthIn) + size_t(x)) * 4;
    };
    // The window's low and high edges are each kept as a whole pixel index and a fraction into
    // that pixel. Each step makes the old high edge the new low one.
    int lowyInt = 0, highyInt = convyInt;
    float lowyFloat = 0, highyFloat = convyFloat;
    for (int i = 0; i < heightOut; ++i) {
        if (highyInt >= heightIn) highyInt = heightIn - 1;
        int lowxInt = 0, highxInt = convxInt;
        float lowxFloat = 0, highxFloat = convxFloat;
        for (int j = 0; j < widthOut; ++j) {
            float totals[4] = {0, 0, 0, 0};
            const auto add = [&](int x, int y, float weight) {
                const uint8_t* p = pixel(x, y);
                for (int k = 0; k < 4; ++k) totals[k] += float(p[k]) * weight;
            };
            // The window crosses pixel borders both ways: first its top row, then its bottom row,
            // then the left and right edges between them. Corners get the product of their two
            // fractions.
            if (highyInt > lowyInt && highxInt > lowxInt) {
                float yPercent = 1 - lowyFloat;
                add(lowxInt, lowyInt, yPercent * (1 - lowxFloat));
                for (int l = lowxInt + 1; l < highxInt; ++l) add(l, lowyInt, yPercent);
                add(highxInt, lowyInt, yPercent * highxFloat);
                yPercent = highyFloat;
                add(lowxInt, highyInt, yPercent * (1 - lowxFloat));
                for (int l = lowxInt + 1; l < highxInt; ++l) add(l, highyInt, yPercent);
                add(highxInt, highyInt, yPercent * highxFloat);
                for (int m = lowyInt + 1; m < highyInt; ++m) {
                    add(lowxInt, m, 1 - lowxFloat);
                    add(highxInt, m, highxFloat);
                }
            } else if (highyInt > lowyInt) {
                const float xPercent = highxFloat - lowxFloat;
                add(lowxInt, lowyInt, (1 - lowyFloat) * xPercent);
                for (int m = lowyInt + 1; m < highyInt; ++m) add(lowxInt, m, xPercent);
                add(lowxInt, highyInt, xPercent * highyFloat);
            } else if (highxInt > lowxInt) {
                const float yPercent = highyFloat - lowyFloat;
                add(lowxInt, lowyInt, (1 - lowxFloat) * yPercent);
                for (int l = lowxInt + 1; l < highxInt; ++l) add(l, lowyInt, yPercent);
                add(highxInt, lowyInt, yPercent * highxFloat);
            } else {
                // The window lies inside one input pixel, as happens when enlarging. Going from 2
                // pixels to 4, the first window runs from 0 to 0.5 across, so its weight of 0.5
                // over a step of 0.5 gives the pixel unchanged.
                add(lowxInt, lowyInt, (highyFloat - lowyFloat) * (highxFloat - lowxFloat));
            }
            // Pixels wholly inside the window count in full. These loops do nothing when the
            // window spans fewer than three rows or columns.
            for (int m = lowyInt + 1; m < highyInt; ++m)
                for (int l = lowxInt + 1; l < highxInt; ++l) add(l, m, 1);
            uint8_t* o = out.data() + (size_t(i) * size_t(widthOut) + size_t(j)) * 4;
            // The cap comes before the conversion because float rounding can carry a white area
            // slightly over 255, and converting a float that does not fit a byte is undefined.
            for (int k = 0; k < 4; ++k) o[k] = uint8_t(std::min(255.0f, totals[k] / area));
            lowxInt = highxInt;
            lowxFloat = highxFloat;
            highxInt += convxInt;
            highxFloat += convxFloat;
            // A fraction of exactly 1 is left alone and means the whole of that pixel. From 3
            // pixels to 2 the second window runs from 1 + 0.5 to 2 + 1.0, taking half of pixel 1
            // and all of pixel 2.
            if (highxFloat > 1) {
                highxFloat -= 1;
                ++highxInt;
            }
            if (highxInt > widthIn - 1) {
                const int delta = highxInt - widthIn + 1;
                lowxInt -= delta;
                highxInt -= delta;
            }
        }
        lowyInt = highyInt;
        lowyFloat = highyFloat;
        highyInt += convyInt;
        highyFloat += convyFloat;
        if (highyFloat > 1) {
            highyFloat -= 1;
            ++highyInt;
        }
    }
    return out;
}

// One level down with GLU's box filter: four pixels rounded, or two where a side is already 1.
std::vector<uint8_t> HalveImage(const uint8_t* above, int width, int height, int& newWidth, int& newHeight) {
    // An odd side rounds down, so its last row or column is not read: 5x4 becomes 2x2 from the
    // first four columns. TextureComplete expects the same sizes.
    newWidth = std::max(width / 2, 1);
    newHeight = std::max(height / 2, 1);
    std::vector<uint8_t> level(size_t(newWidth) * size_t(newHeight) * 4);
    uint8_t* out = level.data();
    const size_t rowBytes = size_t(width) * 4;
    if (width > 1 && height > 1) {
        for (int y = 0; y < newHeight; ++y) {
            const uint8_t* top = above + size_t(y) * 2 * rowBytes;
            const uint8_t* bottom = top + rowBytes;
            for (int x = 0; x < newWidth; ++x, top += 8, bottom += 8)
                for (int c = 0; c < 4; ++c)
                    *out++ = uint8_t((unsigned(top[c]) + top[c + 4] + bottom[c] + bottom[c + 4] + 2) / 4);
        }
    } else {
        // With one side at 1 the pixels form a single run in memory, whether row or column, so
        // pair i starts at byte i * 8. The other side must be above 1, as a 1x1 image has no
        // second pixel to read; Build2DMipmaps stops before that.
        const size_t pairCount = size_t(newWidth) * size_t(newHeight);
        for (size_t i = 0; i < pairCount; ++i)
            for (int c = 0; c < 4; ++c) *out++ = uint8_t((unsigned(above[i * 8 + c]) + above[i * 8 + 4 + c]) / 2);
    }
    return level;
}

namespace entry {

// Fits the image to power-of-two sides, then uploads and halves it down to 1x1. A 100x60 image is
// scaled to 128x64 and gives eight levels, 0 to 7.
GLint APIENTRY Build2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                              const void* data) {
    if (target != GL_TEXTURE_2D || format != GL_RGBA || type != GL_UNSIGNED_BYTE || !data) {
        ReportOutside("gluBuild2DMipmaps", "other than GL_RGBA bytes");
        return GLU_INVALID_ENUM;
    }
    if (width < 1 || height < 1) return GLU_INVALID_VALUE;
    GLint largest = 0;
    ES.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    int newWidth = GluNearestPower(width), newHeight = GluNearestPower(height);
    // Both sides halve together to keep the proportions, except a side already at 1: 4096x16 under
    // a limit of 2048 becomes 2048x8. A limit still at 0 means the query gave no answer, and the
    // sizes stay as they are.
    while (largest > 0 && (newWidth > largest || newHeight > largest)) {
        if (newWidth > 1) newWidth /= 2;
        if (newHeight > 1) newHeight /= 2;
    }
    std::vector<uint8_t> image;
    const auto* rgba = static_cast<const uint8_t*>(data);
    if (newWidth != width || newHeight != height) {
        image = GluScaleImage(rgba, width, height, newWidth, newHeight);
    } else {
        image.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    }
    int levelWidth = newWidth, levelHeight = newHeight;
    for (GLint level = 0;; ++level) {
        // Goes through the layer's own TexImage2D so that each level is recorded; calling ES
        // directly would leave the texture incomplete to TextureComplete.
        TexImage2D(GL_TEXTURE_2D, level, components, levelWidth, levelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image.data());
        if (levelWidth == 1 && levelHeight == 1) break;
        int w = 0, h = 0;
        // HalveImage builds a separate result before the assignment replaces the image it was
        // reading from.
        image = HalveImage(image.data(), levelWidth, levelHeight, w, h);
        levelWidth = w;
        levelHeight = h;
    }
    return 0;
}

}  // namespace entry

// Puts the functions above into the entry table under their public GL and GLU names.
void FillTextureEntries(TEntryFiller& fill) {
    using namespace entry;
    fill(GL_ENTRY(glGenTextures), GenTextures);
    fill(GL_ENTRY(glDeleteTextures), DeleteTextures);
    fill(GL_ENTRY(glIsTexture), IsTexture);
    fill(GL_ENTRY(glBindTexture), BindTexture);
    fill(GL_ENTRY(glTexParameteri), TexParameteri);
    fill(GL_ENTRY(glTexParameterf), TexParameterf);
    fill(GL_ENTRY(glTexImage2D), TexImage2D);
    fill(GL_ENTRY(glGetTexLevelParameteriv), GetTexLevelParameteriv);
    fill(GL_ENTRY(glGetTexImage), GetTexImage);
    fill(GLU_ENTRY(gluBuild2DMipmaps), Build2DMipmaps);
}

}  // namespace gles3
