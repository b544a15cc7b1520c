#pragma once
// The layer's own state: everything OpenGL 1.1 keeps that OpenGL ES 3.0 has no place for (matrix
// stacks, current vertex values, the light, the material, fog, the enables that become shader
// choices, the attribute stack, display lists), and the ES entry points the layer calls.
//
// One context: the layer serves the context that was current when BindGles3 ran, on that thread.
// Everything here is internal to the Gles3* files.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gles3 {

// The ES 3.0 entry points the layer uses. Their names and signatures are the desktop ones, so the
// desktop headers' types serve for both.
#define TARVEX_ES_FUNCTIONS(F)                                                                      \
    F(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                      \
    F(glAttachShader, PFNGLATTACHSHADERPROC)                                                        \
    F(glBindBuffer, PFNGLBINDBUFFERPROC)                                                            \
    F(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                  \
    F(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                \
    F(glBindTexture, decltype(&::glBindTexture))                                                    \
    F(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                                  \
    F(glBlendFunc, decltype(&::glBlendFunc))                                                        \
    F(glBufferData, PFNGLBUFFERDATAPROC)                                                            \
    F(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                                      \
    F(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                    \
    F(glClear, decltype(&::glClear))                                                                \
    F(glClearColor, decltype(&::glClearColor))                                                      \
    F(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                          \
    F(glColorMask, decltype(&::glColorMask))                                                        \
    F(glCompileShader, PFNGLCOMPILESHADERPROC)                                                      \
    F(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                      \
    F(glCreateShader, PFNGLCREATESHADERPROC)                                                        \
    F(glCullFace, decltype(&::glCullFace))                                                          \
    F(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                      \
    F(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                            \
    F(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                      \
    F(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                          \
    F(glDeleteShader, PFNGLDELETESHADERPROC)                                                        \
    F(glDeleteTextures, decltype(&::glDeleteTextures))                                              \
    F(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                            \
    F(glDepthFunc, decltype(&::glDepthFunc))                                                        \
    F(glDepthMask, decltype(&::glDepthMask))                                                        \
    F(glDisable, decltype(&::glDisable))                                                            \
    F(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                \
    F(glDrawArrays, decltype(&::glDrawArrays))                                                      \
    F(glDrawElements, decltype(&::glDrawElements))                                                  \
    F(glDrawRangeElements, PFNGLDRAWRANGEELEMENTSPROC)                                              \
    F(glEnable, decltype(&::glEnable))                                                              \
    F(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                  \
    F(glFinish, decltype(&::glFinish))                                                              \
    F(glFlush, decltype(&::glFlush))                                                                \
    F(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                  \
    F(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                        \
    F(glFrontFace, decltype(&::glFrontFace))                                                        \
    F(glGenBuffers, PFNGLGENBUFFERSPROC)                                                            \
    F(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                  \
    F(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                \
    F(glGenTextures, decltype(&::glGenTextures))                                                    \
    F(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                                  \
    F(glGetBufferParameteriv, PFNGLGETBUFFERPARAMETERIVPROC)                                        \
    F(glGetError, decltype(&::glGetError))                                                          \
    F(glGetFloatv, decltype(&::glGetFloatv))                                                        \
    F(glGetIntegerv, decltype(&::glGetIntegerv))                                                    \
    F(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                              \
    F(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                        \
    F(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                \
    F(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                          \
    F(glGetString, decltype(&::glGetString))                                                        \
    F(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                            \
    F(glHint, decltype(&::glHint))                                                                  \
    F(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                          \
    F(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                                    \
    F(glPixelStorei, decltype(&::glPixelStorei))                                                    \
    F(glReadPixels, decltype(&::glReadPixels))                                                      \
    F(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                          \
    F(glShaderSource, PFNGLSHADERSOURCEPROC)                                                        \
    F(glTexImage2D, decltype(&::glTexImage2D))                                                      \
    F(glTexParameteri, decltype(&::glTexParameteri))                                                \
    F(glUniform1f, PFNGLUNIFORM1FPROC)                                                              \
    F(glUniform1i, PFNGLUNIFORM1IPROC)                                                              \
    F(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                            \
    F(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                            \
    F(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                \
    F(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                \
    F(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                          \
    F(glUseProgram, PFNGLUSEPROGRAMPROC)                                                            \
    F(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                                    \
    F(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                          \
    F(glViewport, decltype(&::glViewport))

struct TEsTable {
#define TARVEX_ES_FIELD(name, type) type name = nullptr;
    TARVEX_ES_FUNCTIONS(TARVEX_ES_FIELD)
#undef TARVEX_ES_FIELD
};
extern TEsTable ES;

// Column-major 4x4, as GL keeps it.
using TMatrix = std::array<float, 16>;
TMatrix IdentityMatrix();
TMatrix Multiply(const TMatrix& a, const TMatrix& b);  // a * b

using TVec4 = std::array<float, 4>;

inline constexpr double kPi = 3.14159265358979323846;

struct TMaterial {
    TVec4 Ambient{0.2f, 0.2f, 0.2f, 1.0f};
    TVec4 Diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    TVec4 Specular{0, 0, 0, 1};
    TVec4 Emission{0, 0, 0, 1};
    float Shininess = 0;
    bool operator==(const TMaterial&) const = default;
};

struct TLight {
    TVec4 Ambient{0, 0, 0, 1};
    TVec4 Diffuse{1, 1, 1, 1};  // light 0's default
    TVec4 Specular{1, 1, 1, 1};
    TVec4 EyePosition{0, 0, 1, 0};  // transformed by the modelview matrix current at glLightfv
    std::array<float, 3> Attenuation{1, 0, 0};  // constant, linear, quadratic
    bool operator==(const TLight&) const = default;
};

// The state glPushAttrib saves; grouped so the bits pick members.
struct TAttribState {
    // GL_CURRENT_BIT
    TVec4 Colour{1, 1, 1, 1};
    std::array<float, 3> Normal{0, 0, 1};
    std::array<float, 2> TexCoord{0, 0};
    // GL_COLOR_BUFFER_BIT (the enable too)
    bool Blend = false;
    GLenum BlendSource = GL_ONE, BlendDestination = GL_ZERO;
    TVec4 ClearColour{0, 0, 0, 0};
    std::array<GLboolean, 4> ColourMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // GL_DEPTH_BUFFER_BIT
    bool DepthTest = false;
    GLenum DepthFunction = GL_LESS;
    GLboolean DepthMask = GL_TRUE;
    float ClearDepth = 1;
    // GL_FOG_BIT
    bool Fog = false;
    GLenum FogMode = GL_EXP;
    float FogDensity = 1, FogStart = 0, FogEnd = 1;
    TVec4 FogColour{0, 0, 0, 0};
    // GL_LIGHTING_BIT
    bool Lighting = false, Light0 = false, ColourMaterial = false, TwoSided = false;
    GLenum ShadeModel = GL_SMOOTH;
    GLenum ColourMaterialFace = GL_FRONT_AND_BACK, ColourMaterialMode = GL_AMBIENT_AND_DIFFUSE;
    TVec4 SceneAmbient{0.2f, 0.2f, 0.2f, 1.0f};
    TLight Light;
    std::array<TMaterial, 2> Materials;  // front, back
    // GL_POLYGON_BIT
    bool CullFace = false;
    GLenum CullFaceMode = GL_BACK, FrontFace = GL_CCW;
    // GL_TEXTURE_BIT
    bool Texture2D = false;
    GLuint BoundTexture = 0;
    // GL_TRANSFORM_BIT
    GLenum MatrixMode = GL_MODELVIEW;
    bool Normalize = false;
    // GL_VIEWPORT_BIT
    std::array<GLint, 4> Viewport{0, 0, 0, 0};
    // GL_HINT_BIT
    GLenum PerspectiveHint = GL_DONT_CARE;
};

struct TSavedAttrib {
    GLbitfield Mask;
    TAttribState State;
};

// What a texture object needs to say whether GL 1.1 would sample it (an incomplete texture turns
// texturing off there; ES would sample black instead).
struct TTextureInfo {
    std::map<int, std::array<int, 3>> Levels;  // level -> width, height, internal format
    GLint MinFilter = GL_NEAREST_MIPMAP_LINEAR;
};

// Immediate-mode vertex as it goes to the buffer: position, normal, texture coordinate, colour.
struct TVertex {
    float Position[3];
    float Normal[3];
    float TexCoord[2];
    float Colour[4];
};

struct TClientArray {
    bool Enabled = false;
    GLint Size = 4;
    GLenum Type = GL_FLOAT;
    GLsizei Stride = 0;
    const void* Pointer = nullptr;
};

// One recorded display list: its vertices live in a buffer of their own, the rest is replayed.
struct TListDraw {
    GLenum Mode;
    GLint First;
    GLsizei Count;
    bool FromList[3];  // colour, normal, texcoord taken from the list; else the current value
    // The current values the draw's glColor/glNormal/glTexCoord calls leave behind.
    bool SetsCurrent[3];
    TVertex Last;
    // Where glEndList put the draw: its elements in the list's index buffer, over unique vertices.
    size_t IndexOffset = 0;  // bytes
    GLuint LowestIndex = 0, HighestIndex = 0;
};
struct TDisplayList {
    std::vector<TVertex> Vertices;  // gathered while compiling, then uploaded to Buffer
    std::vector<TListDraw> Draws;
    std::vector<std::function<void()>> Commands;
    GLuint Buffer = 0, IndexBuffer = 0;
    int OpenDraw = -1;  // the draw the next primitive may extend, until another command comes
};

enum EAttribLocation : GLuint { kPositionLocation = 0, kNormalLocation = 1, kTexCoordLocation = 2, kColourLocation = 3 };

struct TLayer {
    TAttribState S;
    std::vector<TSavedAttrib> AttribStack;
    std::vector<TMatrix> ModelView{IdentityMatrix()}, Projection{IdentityMatrix()}, TextureMatrix{IdentityMatrix()};
    uint64_t MatrixVersion = 1;  // counts changes of any matrix, for the derived uniforms

    // Immediate mode: the primitive being given, and the gathered vertices not drawn yet.
    bool InsideBegin = false;
    GLenum BeginMode = 0;
    std::vector<TVertex> Primitive;
    std::vector<TVertex> Pending;
    GLenum PendingMode = 0;  // GL_TRIANGLES, GL_LINES or GL_POINTS

    TClientArray VertexArray, NormalArray, TexCoordArray, ColourArray;

    std::unordered_map<GLuint, TTextureInfo> Textures;

    // Display lists.
    std::map<GLuint, TDisplayList> Lists;
    GLuint NextListName = 1;
    TDisplayList* Compiling = nullptr;
    GLuint CompilingName = 0;
    bool CompileAndExecute = false;
    bool ListHas[3] = {false, false, false};  // colour, normal, texcoord set inside the list so far
    bool PrimitiveFromList[3] = {false, false, false};
    bool PrimitiveSets[3] = {false, false, false};  // set inside the primitive being compiled
    TVec4 ListColour{1, 1, 1, 1};  // the current values as the list being compiled sets them
    std::array<float, 3> ListNormal{0, 0, 1};
    std::array<float, 2> ListTexCoord{0, 0};
    int ReplayDepth = 0;

    // ES objects.
    GLuint VertexArrayObject = 0;
    GLuint StreamBuffer = 0, IndexBuffer = 0;
    size_t StreamCapacity = 0, StreamOffset = 0, IndexCapacity = 0, IndexOffset = 0;
    GLuint ReadFramebuffer = 0;  // for glGetTexImage
    // What the vertex array object was last given, so unchanged attributes are not given again.
    GLuint AttribBuffer = 0;
    GLuint AttribPointerBuffer[3] = {0, 0, 0};
    bool AttribOn[3] = {false, false, false};
    bool ConstantKnown[3] = {false, false, false};
    float Constant[3][4] = {};

    GLenum Error = GL_NO_ERROR;
};
extern TLayer* Layer;  // null while unbound

void SetError(GLenum error);
// Reports, once per name, a call the layer does not carry out.
void ReportOutside(const char* name, const char* why = nullptr);

// Draws the gathered immediate-mode vertices. Every call that changes what a draw depends on runs
// it first, so batches stay in order with the state they were given under.
void FlushPending();

// True (and the call recorded) when a display list is being compiled; the caller returns then,
// unless the list is compiled and executed.
bool RecordIntoList(std::function<void()> call);

// Chooses and binds the program for the current state and uploads the uniforms that changed.
// `sameColour` says that every vertex of the draw has the one colour: unlit, that colour then
// reaches the fragments flat, as it would interpolated, without being interpolated per fragment.
// Returns which of the colour, normal and texture coordinate the chosen program reads.
struct TProgramInputs {
    bool Colour, Normal, TexCoord;
};
TProgramInputs PrepareProgram(bool sameColour = false);
// Shader programs: compiled on first use and kept (throws with the compile log on failure).
void CompileStartupPrograms();
void ReleasePrograms();

// Draws `count` vertices from `first` on of `buffer`, laid out as TVertex; `fromBuffer` says which of
// colour, normal, texcoord come from the buffer (the rest from the current values).
void DrawVertexBuffer(GLuint buffer, GLenum mode, GLint first, GLsizei count, const bool fromBuffer[3],
                      bool sameColour = false);
// Draws one draw of a compiled list from the list's own vertex and index buffers.
void DrawListElements(const TDisplayList& list, const TListDraw& draw);
// Uploads vertices to the stream buffer, returning the index of the first; indices are uploaded
// to their own stream buffer, returning the byte offset.
GLint StreamUpload(const TVertex* vertices, size_t count);
size_t StreamUploadIndices(const void* data, size_t bytes);

// Sets or clears a cap the ES context keeps itself.
void SetEsCap(GLenum cap, bool on);
// Brings the ES context's own state in line with S (after glPopAttrib).
void ApplyEsState();

bool TextureComplete(GLuint name);

// The GL 1.1 entry points, by file.
namespace entry {
// state
void APIENTRY Enable(GLenum cap);
void APIENTRY Disable(GLenum cap);
void APIENTRY Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void APIENTRY Normal3f(GLfloat x, GLfloat y, GLfloat z);
void APIENTRY TexCoord2f(GLfloat s, GLfloat t);
void APIENTRY Vertex3f(GLfloat x, GLfloat y, GLfloat z);
}  // namespace entry

}  // namespace gles3
