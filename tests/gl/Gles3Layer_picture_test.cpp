// The GL 1.1 layer over OpenGL ES 3: small scenes drawn through the binding tables once on the
// desktop GL context (Mesa's fixed-function path) and once on an ES 3.0 context through the layer,
// compared per picture with the production's bounds: mean difference at most 0.5 levels, at most
// 0.1 % of values more than 8 levels apart.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "engine/Gles3Binding.h"
#include "engine/OffscreenDisplay.h"

namespace {

// Every scene picture is 160 x 120, so a buffer holds 76,800 bytes and a comparison covers 57,600
// colour values once alpha is left out.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

using TPixels = std::vector<uint8_t>;

// Reads whichever context is current, so it has to run while the display or TEsContext that drew
// the scene still exists. Rows come bottom first, as glReadPixels gives them; both pictures share
// that order, so Compare needs no flip.
TPixels ReadBack() {
    TPixels rgba(size_t(kWidth) * kHeight * 4);
    GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Leaves the modelview matrix selected and at identity. The scenes rely on both: their first
// glTranslatef starts from the eye, and a light placed before it is fixed in eye space.
void Projection() {
    GL.glViewport(0, 0, kWidth, kHeight);
    GL.glMatrixMode(GL_PROJECTION);
    GL.glLoadIdentity();
    GLU.gluPerspective(60.0, double(kWidth) / kHeight, 0.1, 100.0);
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
}

// Returns an empty vector when there is no context, which the caller tests for. The pixels are
// read before `display` is destroyed at the end of the function.
TPixels DrawOnDesktop(const std::function<void()>& scene) {
    TOffscreenDisplay display("gl1", kWidth, kHeight);
    if (!display.Ready()) return {};
    Projection();
    scene();
    return ReadBack();
}

// An ES 3.0 window of its own on the offscreen driver, with the layer bound.
class TEsContext {
public:
    TEsContext() {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        // The attributes apply to windows and contexts created later, so they are cleared and set
        // before SDL_CreateWindow. The destructor resets them again so that the ES profile does
        // not carry over to the next desktop context.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("gles3", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        // Binding comes last because SDL_GL_CreateContext has just made the new context current,
        // and the layer takes its entry points from SDL for that context.
        if (context_) BindGles3(SDL_GL_GetProcAddress);
    }
    ~TEsContext() {
        // Teardown runs in the reverse order of construction: the layer is unbound while its
        // context still exists, then the context goes before the window it belongs to.
        UnbindGles3();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_GL_ResetAttributes();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Ready() const { return context_ != nullptr; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

TPixels DrawOnLayer(const std::function<void()>& scene) {
    TEsContext context;
    if (!context.Ready()) return {};
    Projection();
    scene();
    return ReadBack();
}

struct TDifference {
    double Mean = 0;
    double OutlierShare = 0;  // of values more than 8 levels apart
};

// Expects two buffers of the same length with at least one pixel; an empty one would divide zero
// by zero. With 57,600 values, the limit of 0.001 on OutlierShare lets 57 outliers pass and fails
// at 58.
TDifference Compare(const TPixels& a, const TPixels& b) {
    TDifference d;
    size_t outliers = 0, count = 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;  // alpha is not part of the picture
        const int delta = std::abs(int(a[i]) - int(b[i]));
        sum += delta;
        // The comparison is strict, so a difference of exactly 8 adds to the mean but is not an
        // outlier.
        outliers += delta > 8;
        ++count;
    }
    d.Mean = sum / double(count);
    d.OutlierShare = double(outliers) / double(count);
    return d;
}

// Distinct values in the red channel: a scene that drew nothing would pass any comparison.
int DistinctReds(const TPixels& p) {
    std::vector<bool> seen(256);
    int distinct = 0;
    for (size_t i = 0; i < p.size(); i += 4)
        if (!seen[p[i]]) seen[p[i]] = true, ++distinct;
    return distinct;
}

// A sphere of latitude-longitude quads with normals, given in immediate mode.
void Sphere(float radius, int slices, int stacks, bool withColour) {
    // Each corner is a pair of stack and slice. Theta runs from 0 at the top pole (y = 1) to pi at
    // the bottom, so with 16 stacks corner 8 lies on the equator. Seen from outside the corners
    // run clockwise, which makes the outer surface back-facing under GL's default winding.
    GL.glBegin(GL_QUADS);
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& c : corners) {
                const float theta = float(M_PI) * c[0] / stacks, phi = 2 * float(M_PI) * c[1] / slices;
                const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
                // Maps a coordinate from -1..1 to a colour from 0..1. The last colour given stays
                // current after glEnd, and the colour-material scene depends on that.
                if (withColour) GL.glColor4f(0.5f + 0.5f * x, 0.5f + 0.5f * y, 0.6f, 1);
                GL.glNormal3f(x, y, z);
                GL.glTexCoord2f(float(c[1]) / slices * 2, float(c[0]) / stacks * 2);
                // glVertex3f comes last because it emits the vertex with the colour, normal and
                // texture coordinate current at that moment. Only the position takes the radius;
                // the normal keeps unit length.
                GL.glVertex3f(radius * x, radius * y, radius * z);
            }
        }
    }
    GL.glEnd();
}

// Must be called before the scene moves the modelview matrix, since GL transforms the position by
// the matrix current at the call.
void Lights(bool local) {
    GL.glEnable(GL_LIGHTING);
    GL.glEnable(GL_LIGHT0);
    // The fourth component selects the kind of light: 0 makes the first three a direction, 1 makes
    // them a point, here (0.5, 0.8, -2) in eye space.
    const GLfloat position[4] = {local ? 0.5f : 0.4f, 0.8f, local ? -2.0f : 0.6f, local ? 1.0f : 0.0f};
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1};
    const GLfloat diffuse[4] = {1.2f, 1.1f, 1.0f, 1};
    const GLfloat specular[4] = {1.0f, 0.9f, 0.9f, 1};
    GL.glLightfv(GL_LIGHT0, GL_POSITION, position);
    GL.glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    GL.glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
}

// Sets both faces, which two-sided lighting needs because Sphere shows its back faces. While
// GL_COLOR_MATERIAL is enabled with its default mode, the current colour replaces the ambient and
// diffuse values given here; specular, emission and shininess still count.
void Material(float r, float g, float b, float shininess) {
    const GLfloat ambient[4] = {r * 0.5f, g * 0.5f, b * 0.5f, 1};
    const GLfloat diffuse[4] = {r, g, b, 1};
    const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1};
    const GLfloat emission[4] = {0.05f, 0.0f, 0.05f, 1};
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    GL.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

// A checked texture of a side that is not a power of two, so GLU scales it before the chain.
GLuint CheckerTexture(int width, int height, GLint minFilter) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Squares are 4 texels wide: (0, 0) is dark, (4, 0) is light and (4, 4) is dark again.
            // Green rises with x and blue with y, so a flipped or shifted texture shows up as
            // well.
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = dark ? 40 : 230, p[1] = uint8_t(x * 255 / width), p[2] = uint8_t(y * 255 / height), p[3] = 255;
        }
    GLuint name = 0;
    GL.glGenTextures(1, &name);
    GL.glBindTexture(GL_TEXTURE_2D, name);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Leaves the new texture bound, so callers only enable GL_TEXTURE_2D. The caller owns the
    // returned name and deletes it.
    GLU.gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// A floor of quads running away from the camera, for fog and mipmaps.
void Floor() {
    GL.glBegin(GL_QUADS);
    for (int i = 0; i < 20; ++i) {
        // The strips join end to end: the first covers z from -1 to -3, the twentieth from -39 to
        // -41. Texture coordinates pass 1 and depend on the default repeat wrapping, giving one
        // repeat per 2 units both ways.
        const float z0 = -1.0f - i * 2.0f, z1 = z0 - 2.0f;
        GL.glNormal3f(0, 1, 0);
        GL.glTexCoord2f(0, float(i));
        GL.glVertex3f(-4, -1, z0);
        GL.glTexCoord2f(4, float(i));
        GL.glVertex3f(4, -1, z0);
        GL.glTexCoord2f(4, float(i + 1));
        GL.glVertex3f(4, -1, z1);
        GL.glTexCoord2f(0, float(i + 1));
        GL.glVertex3f(-4, -1, z1);
    }
    GL.glEnd();
}

// Draw runs once on each context, so it has to create its own textures and lists on every call and
// keep no GL names between calls.
struct TScene {
    const char* Name;
    std::function<void()> Draw;
};

// The list is built on the first call and kept, which lets the test registration ask for its size
// and names during static initialisation. A scene's index in it is the test parameter.
const std::vector<TScene>& Scenes() {
    static const std::vector<TScene> scenes = {
        {"LitSphereDirectionalTwoSided",
         [] {
             GL.glClearColor(0.1f, 0.1f, 0.2f, 1);
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_DEPTH_TEST);
             GL.glEnable(GL_NORMALIZE);
             GL.glShadeModel(GL_SMOOTH);
             Lights(false);
             // Sphere's visible quads are back-facing, so this makes GL light them with the back
             // material and the normal reversed; the setting changes the picture even though the
             // sphere is closed.
             GL.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
             Material(0.9f, 0.4f, 0.2f, 20);
             GL.glTranslatef(0, 0, -4);
             GL.glRotatef(30, 1, 0.3f, 0);
             GL.glScalef(1.5f, 1.5f, 1.5f);  // unnormalised normals until GL_NORMALIZE
             Sphere(1, 24, 16, false);
         }},
        {"LitSphereLocalLightColourMaterial",
         [] {
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_DEPTH_TEST);
             Lights(true);
             Material(0.2f, 0.2f, 0.9f, 5);
             // From here the material follows the current colour at once, so Sphere's glColor4f
             // calls reach the lighting vertex by vertex and the blue set by Material is lost.
             GL.glEnable(GL_COLOR_MATERIAL);
             GL.glTranslatef(0, 0, -3.5f);
             Sphere(1, 20, 14, true);
             // The colour left in the material lights the next sphere after colour material ends.
             GL.glDisable(GL_COLOR_MATERIAL);
             // Adds to the earlier move, putting the small sphere at (1.6, 0.8, -4.5). It is lit
             // with the first sphere's last vertex colour, roughly (0.61, 0.01, 0.6).
             GL.glTranslatef(1.6f, 0.8f, -1);
             Sphere(0.5f, 16, 10, false);
         }},
        {"FogExp2TexturedMipmaps",
         [] {
             GL.glClearColor(0.7f, 0.7f, 0.7f, 1);
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_DEPTH_TEST);
             const GLuint texture = CheckerTexture(48, 40, GL_LINEAR_MIPMAP_LINEAR);
             GL.glEnable(GL_TEXTURE_2D);
             // Same grey as the clear colour, so the floor fades into the background. The factor
             // is exp(-(0.06 z)^2): about 0.996 at depth 1 and 0.002 at the far end, depth 41.
             const GLfloat fogColour[4] = {0.7f, 0.7f, 0.7f, 1};
             GL.glFogi(GL_FOG_MODE, GL_EXP2);
             GL.glFogfv(GL_FOG_COLOR, fogColour);
             GL.glFogf(GL_FOG_DENSITY, 0.06f);
             GL.glEnable(GL_FOG);
             GL.glColor4f(1, 0.9f, 0.8f, 1);
             Floor();
             GL.glDeleteTextures(1, &texture);
         }},
        {"FogExpUnderATextureMatrix",
         [] {
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_DEPTH_TEST);
             const GLuint texture = CheckerTexture(32, 32, GL_LINEAR);
             GL.glEnable(GL_TEXTURE_2D);
             GL.glMatrixMode(GL_TEXTURE);
             // The scale is applied to a coordinate first, then the shift: s becomes 0.5 s + 0.25
             // and t becomes 2 t, so the floor's s = 4 samples at 2.25. Swapping the two calls
             // would halve the shift.
             GL.glTranslatef(0.25f, 0, 0);
             GL.glScalef(0.5f, 2, 1);
             GL.glMatrixMode(GL_MODELVIEW);
             const GLfloat fogColour[4] = {0.9f, 0.6f, 0.3f, 1};
             GL.glFogi(GL_FOG_MODE, GL_EXP);
             GL.glFogfv(GL_FOG_COLOR, fogColour);
             GL.glFogf(GL_FOG_DENSITY, 0.08f);
             GL.glEnable(GL_FOG);
             Floor();
             GL.glMatrixMode(GL_TEXTURE);
             GL.glLoadIdentity();
             GL.glMatrixMode(GL_MODELVIEW);
             GL.glDeleteTextures(1, &texture);
         }},
        {"FogLinearLit",
         [] {
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_DEPTH_TEST);
             Lights(false);
             Material(0.8f, 0.8f, 0.6f, 0);
             const GLfloat fogColour[4] = {0.2f, 0.3f, 0.5f, 1};
             GL.glFogi(GL_FOG_MODE, GL_LINEAR);
             GL.glFogfv(GL_FOG_COLOR, fogColour);
             // The factor is (30 - z) / 28, clamped to 0..1: no fog nearer than 2, half at depth
             // 16, and nothing but fog beyond 30, which covers the last strips of the floor.
             GL.glFogf(GL_FOG_START, 2);
             GL.glFogf(GL_FOG_END, 30);
             GL.glEnable(GL_FOG);
             Floor();
             GL.glTranslatef(0, 0, -6);
             Sphere(1, 16, 12, false);
         }},
        {"DisplayListWithStateAndInheritedColour",
         [] {
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_DEPTH_TEST);
             Lights(false);
             GL.glEnable(GL_COLOR_MATERIAL);
             // The texture is made before glNewList, so the list records only the bind of an
             // existing name and not its creation.
             const GLuint texture = CheckerTexture(32, 32, GL_LINEAR);
             const GLuint list = GL.glGenLists(1);
             // GL_COMPILE records without drawing; the commands take effect only at the two
             // glCallList calls.
             GL.glNewList(list, GL_COMPILE);
             GL.glBegin(GL_TRIANGLES);  // colour not set yet: it comes from the caller
             GL.glNormal3f(0, 0, 1);
             GL.glVertex3f(-1, -1, 0);
             GL.glVertex3f(0, -1, 0);
             GL.glVertex3f(-0.5f, 0, 0);
             GL.glEnd();
             GL.glEnable(GL_BLEND);
             GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             GL.glColor4f(1, 1, 1, 0.6f);
             GL.glEnable(GL_TEXTURE_2D);
             GL.glBindTexture(GL_TEXTURE_2D, texture);
             GL.glBegin(GL_QUADS);
             GL.glTexCoord2f(0, 0);
             GL.glVertex3f(0, 0, 0);
             GL.glTexCoord2f(1, 0);
             GL.glVertex3f(1, 0, 0);
             GL.glTexCoord2f(1, 1);
             GL.glVertex3f(1, 1, 0);
             GL.glTexCoord2f(0, 1);
             GL.glVertex3f(0, 1, 0);
             GL.glEnd();
             // State set by a list outlives the call. Without these two disables, the first
             // triangle of the second call would be drawn textured and blended.
             GL.glDisable(GL_TEXTURE_2D);
             GL.glDisable(GL_BLEND);
             GL.glEndList();
             GL.glTranslatef(0, 0, -3);
             GL.glColor4f(0.9f, 0.2f, 0.2f, 1);
             // The matrix stack restores only the matrix. The white with alpha 0.6 that the list
             // sets stays current after glPopMatrix.
             GL.glPushMatrix();
             GL.glTranslatef(-0.8f, 0, 0);
             GL.glCallList(list);
             GL.glPopMatrix();
             GL.glColor4f(0.2f, 0.9f, 0.2f, 1);  // after the list set white, the second call is green
             GL.glRotatef(20, 0, 0, 1);
             GL.glTranslatef(0.8f, -0.6f, 0);
             GL.glCallList(list);
             GL.glDeleteLists(list, 1);
             GL.glDeleteTextures(1, &texture);
         }},
        {"AttributeStackAndClientArrays",
         [] {
             GL.glClearColor(0.05f, 0.05f, 0.05f, 1);
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_BLEND);
             GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             GL.glColor4f(0.3f, 0.6f, 0.9f, 0.8f);
             // Blend function, depth mask, lighting and current colour are changed below and
             // nothing is drawn until the pop, so a value that was not restored would show in the
             // draws that follow.
             GL.glPushAttrib(GL_ALL_ATTRIB_BITS & ~GLbitfield(GL_VIEWPORT_BIT));
             GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
             GL.glDepthMask(GL_FALSE);
             GL.glEnable(GL_LIGHTING);
             GL.glColor4f(1, 0, 0, 1);
             GL.glPopAttrib();
             // Back to unlit, blue, over-blending: a triangle fan from arrays with a colour array.
             const GLfloat positions[] = {0, 0, -3, 1, 0, -3, 0.7f, 0.7f, -3, 0, 1, -3, -0.7f, 0.7f, -3};
             const GLfloat colours[] = {1, 1, 1, 1, 1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0.5f, 1, 1, 0, 0.5f};
             GL.glEnableClientState(GL_VERTEX_ARRAY);
             GL.glEnableClientState(GL_COLOR_ARRAY);
             // Stride 0 means tightly packed. GL keeps the address and reads the array at each
             // draw, so both arrays have to stay in scope until the last draw that uses them.
             GL.glVertexPointer(3, GL_FLOAT, 0, positions);
             GL.glColorPointer(4, GL_FLOAT, 0, colours);
             GL.glDrawArrays(GL_TRIANGLE_FAN, 0, 5);
             const GLuint indices[] = {0, 2, 4, 0, 1, 3};
             GL.glTranslatef(-1.2f, -1, 0);
             // Draws two separate triangles from the same five vertices, 0-2-4 and 0-1-3. They
             // overlap, and with blending on the index order affects the result.
             GL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, indices);
             GL.glDisableClientState(GL_COLOR_ARRAY);
             // The current colour comes back from the stack for the rest.
             GL.glTranslatef(2, 0, 0);
             GL.glDrawArrays(GL_TRIANGLE_FAN, 0, 5);
             GL.glDisableClientState(GL_VERTEX_ARRAY);
         }},
        // The same arrays drawn again from the same memory, as the motion blur's copies are: the
        // layer may draw the unchanged ones from where it put them, but what is rewritten in
        // place between draws must be drawn as it is now. A colour array of one colour, and a
        // normal array that unlit draws do not read, join them.
        {"ArraysDrawnAgainFromTheSameMemory",
         [] {
             GL.glClearColor(0.05f, 0.05f, 0.05f, 1);
             GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             GL.glEnable(GL_BLEND);
             // Adding makes every copy count: one adds 0.6 x 0.7 = 0.42 to red over a background
             // of 0.05, so a missing, doubled or misplaced copy changes the values.
             GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
             GLfloat positions[] = {-1, -1, -3, 0, -1, -3, -0.5f, 0, -3, 0, 0, -3, 1, 0, -3, 0.5f, 1, -3};
             GLfloat colours[24];
             const GLfloat normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
             for (int i = 0; i < 24; i += 4) colours[i] = 0.6f, colours[i + 1] = 0.3f, colours[i + 2] = 0.1f, colours[i + 3] = 0.7f;
             GL.glEnableClientState(GL_VERTEX_ARRAY);
             GL.glEnableClientState(GL_COLOR_ARRAY);
             GL.glEnableClientState(GL_NORMAL_ARRAY);
             // The pointers are given once, before the loop, and not again after the rewrite, so
             // no GL call announces that the memory has changed.
             GL.glVertexPointer(3, GL_FLOAT, 0, positions);
             GL.glColorPointer(4, GL_FLOAT, 0, colours);
             GL.glNormalPointer(GL_FLOAT, 0, normals);
             for (int copy = 0; copy < 4; ++copy) {
                 if (copy == 2) {
                     // Rewritten in place: moved right and up, and the colours made to differ.
                     for (int i = 0; i < 18; i += 3) positions[i] += 0.9f, positions[i + 1] += 0.4f;
                     // Red now rises from 0 at the first vertex to 20/24 at the sixth while blue
                     // falls from 1 to 4/24; green and alpha keep their values. Copies 0 and 1 use
                     // the old arrays, copies 2 and 3 the new ones.
                     for (int i = 0; i < 24; i += 4) colours[i] = float(i) / 24, colours[i + 2] = 1 - float(i) / 24;
                 }
                 GL.glPushMatrix();
                 GL.glTranslatef(0, -0.3f * float(copy), 0);
                 GL.glDrawArrays(GL_TRIANGLES, 0, 6);
                 GL.glPopMatrix();
             }
             GL.glDisableClientState(GL_NORMAL_ARRAY);
             GL.glDisableClientState(GL_COLOR_ARRAY);
             GL.glDisableClientState(GL_VERTEX_ARRAY);
         }},
    };
    return scenes;
}

class Gles3LayerPicture : public ::testing::TestWithParam<size_t> {};

// The two pictures are drawn one after the other, and each context is gone before the next is
// made. A missing desktop context skips the test, as there is no reference, while a missing ES
// context fails it.
TEST_P(Gles3LayerPicture, MatchesTheFixedFunctionPath) {
    const TScene& scene = Scenes()[GetParam()];
    const TPixels desktop = DrawOnDesktop(scene.Draw);
    if (desktop.empty()) GTEST_SKIP() << "no desktop GL context";
    const TPixels layer = DrawOnLayer(scene.Draw);
    ASSERT_FALSE(layer.empty()) << "no OpenGL ES 3.0 context";
    // The background counts as one red value, so a scene needs at least nine in all. Only the
    // reference is checked; an empty layer picture would then fail the comparison.
    ASSERT_GT(DistinctReds(desktop), 8) << "the scene drew almost nothing";
    if (const char* folder = std::getenv("TARVEX_GLES3_TEST_PICTURES")) {
        // Raw RGBA, bottom row first, for looking at a failure.
        for (const auto& [which, pixels] : {std::pair{"gl1", &desktop}, std::pair{"gles3", &layer}}) {
            // The folder has to exist already, since fopen does not create it; a file that cannot
            // be opened is passed over without failing the test. The files have no header, so a
            // viewer must be told 160 x 120.
            const std::string path = std::string(folder) + "/" + scene.Name + "." + which + ".rgba";
            if (FILE* file = std::fopen(path.c_str(), "wb")) {
                std::fwrite(pixels->data(), 1, pixels->size(), file);
                std::fclose(file);
            }
        }
    }
    const TDifference d = Compare(desktop, layer);
    EXPECT_LE(d.Mean, 0.5) << scene.Name;
    EXPECT_LE(d.OutlierShare, 0.001) << scene.Name;
    std::printf("%s: mean %.3f levels, %.4f %% over 8 levels\n", scene.Name, d.Mean, d.OutlierShare * 100);
}

// Range leaves out its end, so the indices run from 0 to size - 1. Scene names become part of the
// test names and must therefore be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Scenes, Gles3LayerPicture, ::testing::Range(size_t(0), Scenes().size()),
                         [](const auto& info) { return std::string(Scenes()[info.param].Name); });

// Every level gluBuild2DMipmaps made for the bound texture: sides and bytes.
std::vector<std::vector<uint8_t>> ReadLevels() {
    std::vector<std::vector<uint8_t>> levels;
    // Ends at the first level without a size or after the 1 x 1 level. A 64 x 32 texture gives
    // seven levels: 64 x 32, 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    for (GLint level = 0;; ++level) {
        GLint width = 0, height = 0;
        GL.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        GL.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width <= 0 || height <= 0) break;
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4 + 8);
        // The sides go in front of the pixels, low byte first (512 is stored as 0, 2), so
        // comparing two buffers also tells 2 x 8 from 4 x 4, which hold equally many bytes. The
        // other four header bytes stay zero.
        pixels[0] = uint8_t(width), pixels[1] = uint8_t(width >> 8), pixels[2] = uint8_t(height),
        pixels[3] = uint8_t(height >> 8);
        // RGBA rows are multiples of four bytes, so the default pack alignment adds no padding and
        // the buffer size is exact.
        GL.glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data() + 8);
        levels.push_back(std::move(pixels));
        if (width == 1 && height == 1) break;
    }
    return levels;
}

std::vector<std::vector<uint8_t>> BuildAndRead(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    uint32_t state = 12345;
    // A generator that restarts from the same state on each call, so both contexts scale identical
    // noise. The 32-bit product wraps on purpose, and the top byte is used because the low bits
    // repeat quickly; the first value is 211.
    for (uint8_t& value : rgba) value = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    GLuint name = 0;
    GL.glGenTextures(1, &name);
    GL.glBindTexture(GL_TEXTURE_2D, name);
    GLU.gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    auto levels = ReadLevels();
    GL.glDeleteTextures(1, &name);
    return levels;
}

// Sides that are not powers of two are scaled with GLU's own box filter before the chain is built;
// the layer's levels are GLU's, byte for byte.
TEST(Gles3Layer, MipmapsOfAnySideAreGlusByteForByte) {
    // Covers one or both sides needing scaling, odd sides, a height of 1, and 64 x 32, which is
    // already a power of two on both sides and goes unscaled.
    const std::pair<int, int> sizes[] = {{48, 40}, {3, 5}, {100, 1}, {640, 376}, {7, 7}, {33, 65}, {64, 32}};
    std::vector<std::vector<std::vector<uint8_t>>> desktop;
    {
        // The inner block destroys the desktop display before the ES context is created, so only
        // the bytes in `desktop` cross over. Its 32 x 32 size does not matter, as only textures
        // are read.
        TOffscreenDisplay display("gl1", 32, 32);
        if (!display.Ready()) GTEST_SKIP() << "no desktop GL context";
        for (const auto& [w, h] : sizes) desktop.push_back(BuildAndRead(w, h));
    }
    TEsContext context;
    ASSERT_TRUE(context.Ready());
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(std::to_string(sizes[i].first) + " x " + std::to_string(sizes[i].second));
        const auto layer = BuildAndRead(sizes[i].first, sizes[i].second);
        // Has to stop the test on a mismatch, because the loop below uses the layer's level count
        // to index the desktop's levels.
        ASSERT_EQ(layer.size(), desktop[i].size());
        for (size_t level = 0; level < layer.size(); ++level) EXPECT_TRUE(layer[level] == desktop[i][level]) << level;
    }
}

TEST(Gles3Layer, EntryOutsideTheSubsetReportsOnceAndDoesNothing) {
    TEsContext context;
    ASSERT_TRUE(context.Ready());
    // Counted after the context is bound, so lines already in the console do not matter. Three
    // calls to two different entries must add two lines, in the order of each entry's first call.
    const size_t before = Console().Count();
    GL.glLineStipple(1, 0xF0F0);
    GL.glLineStipple(2, 0x0F0F);
    GL.glAccum(GL_LOAD, 1);
    const std::vector<std::string> lines = Console().Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines[before].find("glLineStipple"), std::string::npos);
    EXPECT_NE(lines[before + 1].find("glAccum"), std::string::npos);
}

TEST(Gles3Layer, RefusesADesktopContextWithOneLine) {
    TOffscreenDisplay display("gl1", 32, 32);
    if (!display.Ready()) GTEST_SKIP() << "no desktop GL context";
    try {
        // Must throw while the desktop context is current. FAIL ends the test if it returns
        // normally, and the last check makes sure the refused attempt does not count as bound.
        BindGles3(SDL_GL_GetProcAddress);
        FAIL() << "bound on a desktop context";
    } catch (const std::exception& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("not OpenGL ES 3.0"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    EXPECT_FALSE(Gles3Bound());
}

}  // namespace
