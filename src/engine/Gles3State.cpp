// The layer's GL 1.1 state calls: enables, matrices, the light, the material, fog, blending and
// depth, the attribute stack and the queries. What ES keeps itself (blending, depth, culling,
// clearing, the viewport) is passed through at once; the rest waits in the state for the next draw.
#include <cmath>
#include <cstring>

#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

// Holds the fixed-function state and turns GL 1.1 state calls into changes of it. A call that can
// go into a display list first offers itself to RecordIntoList, then checks its arguments, draws
// the gathered vertices with FlushPending where the change would affect them, and only then writes
// to the shared Layer. That order is what keeps a batch under the state it was given in. Values
// that ES holds too are written to both sides, so S and the ES context have to stay in step;
// PopAttrib restores S alone and then has ApplyEsState send the result on. The queries answer from
// Layer where it keeps the value and ask ES otherwise.
TEsTable ES;
TLayer* Layer = nullptr;

TMatrix IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Element (row, column) sits at column * 4 + row, and the product applies b to a point first, then
// a. With a scaling x by 2 and b translating x by 3, r[12] = a[0] * b[12] = 2 * 3 = 6: the
// translation is scaled as well.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
    TMatrix r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    return r;
}

// Keeps the first error until GetError takes it, so a stack overflow followed by a bad enum
// reports the overflow and drops the second. The null test lets it be called while no layer is
// bound.
void SetError(GLenum error) {
    if (Layer && Layer->Error == GL_NO_ERROR) Layer->Error = error;
}

namespace {

// Dereferences Layer without a test, so whatever goes through here needs a bound layer.
TAttribState& S() { return Layer->S; }

// The entry MatrixMode lets only three modes into the state, so the default case means
// GL_MODELVIEW. The stacks start with one identity matrix and PopMatrix refuses to remove the
// last, which is why back() is valid on the result.
std::vector<TMatrix>& CurrentStack() {
    switch (S().MatrixMode) {
    case GL_PROJECTION: return Layer->Projection;
    case GL_TEXTURE: return Layer->TextureMatrix;
    default: return Layer->ModelView;
    }
}

TMatrix& CurrentMatrix() { return CurrentStack().back(); }

// One counter serves all three stacks. It has to be raised after a write to a top matrix, or
// uniforms derived from the matrices would still count as current.
void MatrixChanged() { ++Layer->MatrixVersion; }

// Multiplies the current matrix on the right, as every GL matrix call does.
void MultiplyCurrent(const TMatrix& m) {
    // The gathered vertices were given under the old matrix, so they are drawn before it is
    // replaced.
    FlushPending();
    // The new matrix goes on the right, so the transformation given last is the first to reach a
    // vertex.
    CurrentMatrix() = Multiply(CurrentMatrix(), m);
    MatrixChanged();
}

// The GL 1.1 stack depths: 32 modelview, 2 projection and 2 texture matrices are the minimum a
// system offers; the layer offers what Mesa does.
size_t StackLimit() {
    switch (S().MatrixMode) {
    case GL_PROJECTION: return 32;
    case GL_TEXTURE: return 10;
    default: return 32;
    }
}

// Points into the live state, so SetCap writes and IsEnabled reads through the same table; null
// means the capability is not carried out. A new capability that ES keeps itself also needs a
// place in IsEsCap and ApplyEsState, and PopAttrib has to restore it.
bool* LayerCap(GLenum cap) {
    switch (cap) {
    case GL_LIGHTING: return &S().Lighting;
    case GL_LIGHT0: return &S().Light0;
    case GL_COLOR_MATERIAL: return &S().ColourMaterial;
    case GL_TEXTURE_2D: return &S().Texture2D;
    case GL_FOG: return &S().Fog;
    case GL_NORMALIZE: return &S().Normalize;
    case GL_BLEND: return &S().Blend;
    case GL_DEPTH_TEST: return &S().DepthTest;
    case GL_CULL_FACE: return &S().CullFace;
    default: return nullptr;
    }
}

bool IsEsCap(GLenum cap) { return cap == GL_BLEND || cap == GL_DEPTH_TEST || cap == GL_CULL_FACE; }

void SetCap(GLenum cap, bool on, const char* name) {
    bool* flag = LayerCap(cap);
    if (!flag) {
        ReportOutside(name, "with a capability the layer does not carry out");
        SetError(GL_INVALID_ENUM);
        return;
    }
    // A repeated enable or disable ends here, which keeps the current batch whole and spares ES
    // the call.
    if (*flag == on) return;
    FlushPending();
    *flag = on;
    if (IsEsCap(cap)) SetEsCap(cap, on);
    // Has to come after the flag is set, because ApplyColourMaterial does nothing while it is off.
    // Switching on takes the current colour into the material at once; switching off leaves the
    // last values there.
    if (cap == GL_COLOR_MATERIAL && on) ApplyColourMaterial();
}

TVec4 ToVec4(const GLfloat* v) { return {v[0], v[1], v[2], v[3]}; }

// Each output row reads all four inputs, so in and out must be different arrays. The translation
// in m[12] to m[14] is weighted by in[3].
void TransformPoint(const TMatrix& m, const float in[4], float out[4]) {
    for (int row = 0; row < 4; ++row)
        out[row] = m[0 + row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

// Index 0 is the front material and 1 the back: GL_FRONT runs the loop over 0 to 0, GL_BACK over 1
// to 1, GL_FRONT_AND_BACK over 0 to 1. It writes without drawing the gathered vertices, so that is
// left to the callers.
void SetMaterialValue(GLenum face, GLenum pname, const GLfloat* params, bool fromColour) {
    const int first = face == GL_BACK ? 1 : 0;
    const int last = face == GL_FRONT ? 0 : 1;
    for (int side = first; side <= last; ++side) {
        TMaterial& m = S().Materials[size_t(side)];
        switch (pname) {
        case GL_AMBIENT: m.Ambient = ToVec4(params); break;
        case GL_DIFFUSE: m.Diffuse = ToVec4(params); break;
        case GL_SPECULAR: m.Specular = ToVec4(params); break;
        case GL_EMISSION: m.Emission = ToVec4(params); break;
        case GL_AMBIENT_AND_DIFFUSE: m.Ambient = m.Diffuse = ToVec4(params); break;
        case GL_SHININESS: m.Shininess = params[0]; break;
        default:
            // When the value comes from the current colour, the name is the stored colour material
            // mode and not an argument of the running call, so no error is set.
            if (!fromColour) SetError(GL_INVALID_ENUM);
            return;
        }
    }
}

}  // namespace

void SetEsCap(GLenum cap, bool on) {
    if (on)
        ES.glEnable(cap);
    else
        ES.glDisable(cap);
}

// Copies the current colour into the material properties chosen by ColorMaterial. It does not
// flush, so callers do that first, or as Materialfv does, put the old materials back for the
// flush.
void ApplyColourMaterial() {
    if (!S().ColourMaterial) return;
    SetMaterialValue(S().ColourMaterialFace, S().ColourMaterialMode, S().Colour.data(), true);
}

// Sends the values unconditionally, without comparing, since after PopAttrib the ES side may
// differ from S in several of them. It draws nothing first: vertices still gathered at this point
// would be drawn under the new ES state, so flush before S is changed.
void ApplyEsState() {
    const TAttribState& s = S();
    SetEsCap(GL_BLEND, s.Blend);
    SetEsCap(GL_DEPTH_TEST, s.DepthTest);
    SetEsCap(GL_CULL_FACE, s.CullFace);
    ES.glBlendFunc(s.BlendSource, s.BlendDestination);
    ES.glClearColor(s.ClearColour[0], s.ClearColour[1], s.ClearColour[2], s.ClearColour[3]);
    ES.glColorMask(s.ColourMask[0], s.ColourMask[1], s.ColourMask[2], s.ColourMask[3]);
    ES.glDepthFunc(s.DepthFunction);
    ES.glDepthMask(s.DepthMask);
    ES.glClearDepthf(s.ClearDepth);
    ES.glCullFace(s.CullFaceMode);
    ES.glFrontFace(s.FrontFace);
    ES.glBindTexture(GL_TEXTURE_2D, s.BoundTexture);
    ES.glViewport(s.Viewport[0], s.Viewport[1], s.Viewport[2], s.Viewport[3]);
}

namespace entry {

void APIENTRY Enable(GLenum cap) {
    // The recorded closure calls this same entry again, so a replayed list goes through the same
    // checks, flush and state change as a direct call.
    if (RecordIntoList([=] { Enable(cap); })) return;
    SetCap(cap, true, "glEnable");
}

void APIENTRY Disable(GLenum cap) {
    if (RecordIntoList([=] { Disable(cap); })) return;
    SetCap(cap, false, "glDisable");
}

// A query is answered at once and never recorded, so it tells the state now, not the one a list
// being compiled will set.
GLboolean APIENTRY IsEnabled(GLenum cap) {
    const bool* flag = LayerCap(cap);
    if (!flag) {
        ReportOutside("glIsEnabled", "with a capability the layer does not carry out");
        SetError(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return *flag ? GL_TRUE : GL_FALSE;
}

void APIENTRY MatrixMode(GLenum mode) {
    if (RecordIntoList([=] { MatrixMode(mode); })) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // No flush is needed: this only chooses the stack later calls work on, and no matrix changes.
    S().MatrixMode = mode;
}

void APIENTRY LoadIdentity() {
    if (RecordIntoList([] { LoadIdentity(); })) return;
    FlushPending();
    CurrentMatrix() = IdentityMatrix();
    MatrixChanged();
}

void APIENTRY LoadMatrixf(const GLfloat* m) {
    TMatrix matrix;
    // The sixteen floats are copied before recording, because the closure may run long after the
    // caller's array is gone. It captures the copy by value.
    std::memcpy(matrix.data(), m, sizeof matrix);
    if (RecordIntoList([=] { LoadMatrixf(matrix.data()); })) return;
    FlushPending();
    CurrentMatrix() = matrix;
    MatrixChanged();
}

void APIENTRY MultMatrixf(const GLfloat* m) {
    TMatrix matrix;
    std::memcpy(matrix.data(), m, sizeof matrix);
    if (RecordIntoList([=] { MultMatrixf(matrix.data()); })) return;
    MultiplyCurrent(matrix);
}

// Has no recording of its own: MultMatrixf records the narrowed matrix, and recording here too
// would put the multiplication into the list twice.
void APIENTRY MultMatrixd(const GLdouble* m) {
    GLfloat f[16];
    for (int i = 0; i < 16; ++i) f[i] = GLfloat(m[i]);
    MultMatrixf(f);
}

void APIENTRY PushMatrix() {
    if (RecordIntoList([] { PushMatrix(); })) return;
    std::vector<TMatrix>& stack = CurrentStack();
    // The size includes the matrix the stack started with, so a limit of 32 allows 31 pushes and
    // the 32nd sets the error; the texture stack takes 9.
    if (stack.size() >= StackLimit()) {
        SetError(GL_STACK_OVERFLOW);
        return;
    }
    // The new top equals the old one, so the gathered vertices and the matrix version remain valid
    // and neither a flush nor MatrixChanged is needed.
    stack.push_back(stack.back());
}

void APIENTRY PopMatrix() {
    if (RecordIntoList([] { PopMatrix(); })) return;
    std::vector<TMatrix>& stack = CurrentStack();
    if (stack.size() <= 1) {
        SetError(GL_STACK_UNDERFLOW);
        return;
    }
    // The flush still needs the top matrix, so it comes before the pop.
    FlushPending();
    stack.pop_back();
    MatrixChanged();
}

void APIENTRY Translatef(GLfloat x, GLfloat y, GLfloat z) {
    if (RecordIntoList([=] { Translatef(x, y, z); })) return;
    // The offsets go into the fourth column, elements 12 to 14; MultiplyCurrent then flushes and
    // applies the matrix.
    TMatrix m = IdentityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    MultiplyCurrent(m);
}

void APIENTRY Scalef(GLfloat x, GLfloat y, GLfloat z) {
    if (RecordIntoList([=] { Scalef(x, y, z); })) return;
    TMatrix m = IdentityMatrix();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    MultiplyCurrent(m);
}

// The rotation of GL 1.1's definition, in single precision as the fixed-function path computes it.
void APIENTRY Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (RecordIntoList([=] { Rotatef(angle, x, y, z); })) return;
    const float length = std::sqrt(x * x + y * y + z * z);
    // An axis of length zero has no direction and would divide by zero below; the call leaves the
    // matrix as it was.
    if (length == 0) return;
    x /= length;
    y /= length;
    z /= length;
    // After normalizing, an axis of (0, 0, 2) is (0, 0, 1). With an angle of 90, s is 1 and c
    // about 0, so m[1] = 1, m[4] = -1 and m[10] = 1, which turns the point (1, 0, 0) into (0, 1,
    // 0).
    const float radians = angle * float(kPi / 180.0);
    const float s = std::sin(radians), c = std::cos(radians), one = 1 - c;
    TMatrix m = IdentityMatrix();
    m[0] = x * x * one + c;
    m[4] = x * y * one - z * s;
    m[8] = x * z * one + y * s;
    m[1] = y * x * one + z * s;
    m[5] = y * y * one + c;
    m[9] = y * z * one - x * s;
    m[2] = x * z * one - y * s;
    m[6] = y * z * one + x * s;
    m[10] = z * z * one + c;
    MultiplyCurrent(m);
}

// Worked out in double and narrowed only in MultMatrixd, which also leads to the recording. With
// left and bottom -1, right and top 1, near 1 and far 3, m[10] = -2 and m[14] = -3. A point at z =
// -1 gets clip z = 2 - 3 = -1 and w = 1, so depth -1; at z = -3 it gets 3 / 3 = 1. Equal opposite
// planes divide by zero.
void APIENTRY Frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    GLdouble m[16] = {};
    m[0] = 2 * zNear / (right - left);
    m[5] = 2 * zNear / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(zFar + zNear) / (zFar - zNear);
    m[11] = -1;
    m[14] = -2 * zFar * zNear / (zFar - zNear);
    MultMatrixd(m);
}

// Maps the box to -1..1 on each axis without a perspective divide, as m[15] = 1 keeps w. With left
// 0 and right 800, m[0] = 0.0025 and m[12] = -1, so x = 0 lands on -1 and x = 800 on 1. Recording
// happens further down, in MultMatrixf.
void APIENTRY Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    GLdouble m[16] = {};
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    m[15] = 1;
    MultMatrixd(m);
}

// Tells which names come with four floats. CopyParameter depends on it for how far it may read, so
// a new four-component name has to be added here or its last three values become 0.
bool IsVectorParameter(GLenum pname) {
    return pname == GL_POSITION || pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR ||
           pname == GL_EMISSION || pname == GL_AMBIENT_AND_DIFFUSE || pname == GL_FOG_COLOR ||
           pname == GL_LIGHT_MODEL_AMBIENT;
}

// Reads one float for a scalar name, since the caller's array may hold no more, and fills up with
// zeros. The result is a value that a recorded closure can own.
TVec4 CopyParameter(GLenum pname, const GLfloat* params) {
    return IsVectorParameter(pname) ? ToVec4(params) : TVec4{params[0], 0, 0, 0};
}

void APIENTRY Lightfv(GLenum light, GLenum pname, const GLfloat* params) {
    const TVec4 copy = CopyParameter(pname, params);
    if (RecordIntoList([=] { Lightfv(light, pname, copy.data()); })) return;
    if (light != GL_LIGHT0) {
        ReportOutside("glLightfv", "for a light other than GL_LIGHT0");
        return;
    }
    FlushPending();
    TLight& l = S().Light;
    switch (pname) {
    case GL_AMBIENT: l.Ambient = copy; break;
    case GL_DIFFUSE: l.Diffuse = copy; break;
    case GL_SPECULAR: l.Specular = copy; break;
    case GL_POSITION: {
        // Kept in eye coordinates, under the modelview matrix current now.
        float eye[4];
        // The fourth component decides whether the translation counts. Under a modelview that
        // moves z by -5, the position (0, 0, 2, 1) becomes z = -3, while the direction (0, 0, 2,
        // 0) stays at 2. Later matrix changes do not move the light. The modelview stack is named
        // directly because another matrix mode may be current.
        TransformPoint(Layer->ModelView.back(), copy.data(), eye);
        l.EyePosition = ToVec4(eye);
        break;
    }
    case GL_CONSTANT_ATTENUATION: l.Attenuation[0] = params[0]; break;
    case GL_LINEAR_ATTENUATION: l.Attenuation[1] = params[0]; break;
    case GL_QUADRATIC_ATTENUATION: l.Attenuation[2] = params[0]; break;
    default: ReportOutside("glLightfv", "with a parameter the layer does not carry out (spot lights)");
    }
}

void APIENTRY Lightf(GLenum light, GLenum pname, GLfloat param) {
    // Padded to four floats because Lightfv copies four when the name is a vector one.
    const GLfloat params[4] = {param, 0, 0, 0};
    Lightfv(light, pname, params);
}

void APIENTRY LightModeli(GLenum pname, GLint param) {
    if (RecordIntoList([=] { LightModeli(pname, param); })) return;
    if (pname != GL_LIGHT_MODEL_TWO_SIDE) {
        ReportOutside("glLightModeli", "with a parameter other than GL_LIGHT_MODEL_TWO_SIDE");
        return;
    }
    FlushPending();
    S().TwoSided = param != 0;
}

void APIENTRY LightModelfv(GLenum pname, const GLfloat* params) {
    const TVec4 value = CopyParameter(pname, params);
    if (RecordIntoList([=] { LightModelfv(pname, value.data()); })) return;
    // Compared with zero before it becomes an integer: 0.5 passes as 1, where plain conversion
    // would make it 0.
    if (pname == GL_LIGHT_MODEL_TWO_SIDE) return LightModeli(pname, params[0] != 0);
    if (pname != GL_LIGHT_MODEL_AMBIENT) {
        ReportOutside("glLightModelfv", "with a parameter the layer does not carry out");
        return;
    }
    FlushPending();
    S().SceneAmbient = value;
}

void APIENTRY Materialfv(GLenum face, GLenum pname, const GLfloat* params) {
    const TVec4 copy = CopyParameter(pname, params);
    if (RecordIntoList([=] { Materialfv(face, pname, copy.data()); })) return;
    // Whether the call changes anything is known only after the value is set and the colour
    // applied over it, so the materials are worked out first and compared with this copy.
    const std::array<TMaterial, 2> before = S().Materials;
    SetMaterialValue(face, pname, copy.data(), false);
    // The properties that follow the colour keep it.
    ApplyColourMaterial();
    // Nothing changed, for instance when the same material is set again or the property follows
    // the colour, so the batch goes on without a draw.
    if (S().Materials == before) return;
    const std::array<TMaterial, 2> after = S().Materials;
    // The gathered vertices belong to the old materials, so these are put back for the flush and
    // the new ones set after it.
    S().Materials = before;
    FlushPending();
    S().Materials = after;
}

void APIENTRY Materialf(GLenum face, GLenum pname, GLfloat param) {
    const GLfloat params[4] = {param, 0, 0, 0};
    Materialfv(face, pname, params);
}

void APIENTRY ColorMaterial(GLenum face, GLenum mode) {
    if (RecordIntoList([=] { ColorMaterial(face, mode); })) return;
    // The programs follow the colour per vertex for the default pairing only; any other takes
    // the colour into the material once per glColor call.
    if (face != GL_FRONT_AND_BACK || mode != GL_AMBIENT_AND_DIFFUSE)
        ReportOutside("glColorMaterial", "other than GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE is followed per call, not per vertex");
    FlushPending();
    S().ColourMaterialFace = face;
    S().ColourMaterialMode = mode;
    // With colour material on, the newly chosen properties take the current colour now, without
    // waiting for the next colour call.
    ApplyColourMaterial();
}

void APIENTRY ShadeModel(GLenum mode) {
    if (RecordIntoList([=] { ShadeModel(mode); })) return;
    if (mode == S().ShadeModel) return;
    FlushPending();
    S().ShadeModel = mode;
}

void APIENTRY Fogfv(GLenum pname, const GLfloat* params) {
    const TVec4 copy = CopyParameter(pname, params);
    if (RecordIntoList([=] { Fogfv(pname, copy.data()); })) return;
    // Comes before the switch, so the gathered vertices are drawn even if the name or mode is then
    // refused.
    FlushPending();
    switch (pname) {
    case GL_FOG_MODE: {
        // The mode arrives as a float. Enum values this small are exact in one: GL_LINEAR is 9729,
        // goes through Fogi and Fogf as 9729.0 and comes back unchanged.
        const GLenum mode = GLenum(params[0]);
        if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2) {
            SetError(GL_INVALID_ENUM);
            return;
        }
        S().FogMode = mode;
        break;
    }
    case GL_FOG_DENSITY: S().FogDensity = params[0]; break;
    case GL_FOG_START: S().FogStart = params[0]; break;
    case GL_FOG_END: S().FogEnd = params[0]; break;
    case GL_FOG_COLOR: S().FogColour = copy; break;
    default: ReportOutside("glFogfv", "with a parameter the layer does not carry out");
    }
}

void APIENTRY Fogf(GLenum pname, GLfloat param) {
    const GLfloat params[4] = {param, 0, 0, 0};
    Fogfv(pname, params);
}

void APIENTRY Fogi(GLenum pname, GLint param) { Fogf(pname, GLfloat(param)); }

void APIENTRY Hint(GLenum target, GLenum mode) {
    if (RecordIntoList([=] { Hint(target, mode); })) return;
    // ES interpolates with perspective always; the hint is only kept.
    if (target == GL_PERSPECTIVE_CORRECTION_HINT) S().PerspectiveHint = mode;
}

void APIENTRY BlendFunc(GLenum source, GLenum destination) {
    if (RecordIntoList([=] { BlendFunc(source, destination); })) return;
    // Compares with S instead of asking ES, which works only while S mirrors the ES context. Equal
    // values leave the batch unbroken.
    if (S().BlendSource == source && S().BlendDestination == destination) return;
    FlushPending();
    S().BlendSource = source;
    S().BlendDestination = destination;
    ES.glBlendFunc(source, destination);
}

void APIENTRY DepthFunc(GLenum function) {
    if (RecordIntoList([=] { DepthFunc(function); })) return;
    if (S().DepthFunction == function) return;
    FlushPending();
    S().DepthFunction = function;
    ES.glDepthFunc(function);
}

void APIENTRY DepthMask(GLboolean flag) {
    if (RecordIntoList([=] { DepthMask(flag); })) return;
    if (S().DepthMask == flag) return;
    // The flush has to precede the ES call as well as the write to S, since ES applies the depth
    // mask to whatever is drawn after it.
    FlushPending();
    S().DepthMask = flag;
    ES.glDepthMask(flag);
}

void APIENTRY ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    if (RecordIntoList([=] { ColorMask(r, g, b, a); })) return;
    // Unlike BlendFunc, this does not compare first, so even a repeated mask ends the current
    // batch.
    FlushPending();
    S().ColourMask = {r, g, b, a};
    ES.glColorMask(r, g, b, a);
}

void APIENTRY CullFace(GLenum mode) {
    if (RecordIntoList([=] { CullFace(mode); })) return;
    FlushPending();
    S().CullFaceMode = mode;
    ES.glCullFace(mode);
}

void APIENTRY FrontFace(GLenum mode) {
    if (RecordIntoList([=] { FrontFace(mode); })) return;
    FlushPending();
    S().FrontFace = mode;
    ES.glFrontFace(mode);
}

void APIENTRY ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    if (RecordIntoList([=] { ClearColor(r, g, b, a); })) return;
    // No flush here: the clear colour does not affect how vertices are drawn, and Clear flushes
    // before it uses the colour. ClearDepth relies on the same.
    S().ClearColour = {r, g, b, a};
    ES.glClearColor(r, g, b, a);
}

void APIENTRY ClearDepth(GLclampd depth) {
    if (RecordIntoList([=] { ClearDepth(depth); })) return;
    S().ClearDepth = float(depth);
    // ES takes the clear depth only as a float, so the double is narrowed for both the state and
    // the call.
    ES.glClearDepthf(float(depth));
}

void APIENTRY Clear(GLbitfield mask) {
    if (RecordIntoList([=] { Clear(mask); })) return;
    // Vertices given before the clear have to be drawn before it, or they would appear on top of
    // the cleared buffer.
    FlushPending();
    // ES has no accumulation buffer; GL 1.1's other bits are the same.
    ES.glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void APIENTRY Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (RecordIntoList([=] { Viewport(x, y, width, height); })) return;
    FlushPending();
    // Kept beside the ES call so that GetIntegerv can answer and PopAttrib can restore it.
    S().Viewport = {x, y, width, height};
    ES.glViewport(x, y, width, height);
}

void APIENTRY PushAttrib(GLbitfield mask) {
    if (RecordIntoList([=] { PushAttrib(mask); })) return;
    // Sixteen saved states fit; the seventeenth push sets the error and saves nothing.
    if (Layer->AttribStack.size() >= 16) {
        SetError(GL_STACK_OVERFLOW);
        return;
    }
    // Saves the whole state whatever the mask says; the mask is kept with it and decides in
    // PopAttrib what comes back. Nothing changes for the draws, so no flush.
    Layer->AttribStack.push_back({mask, S()});
}

void APIENTRY PopAttrib() {
    if (RecordIntoList([] { PopAttrib(); })) return;
    if (Layer->AttribStack.empty()) {
        SetError(GL_STACK_UNDERFLOW);
        return;
    }
    FlushPending();
    // A copy, not a reference, because pop_back on the next line destroys the entry.
    const TSavedAttrib saved = Layer->AttribStack.back();
    Layer->AttribStack.pop_back();
    const GLbitfield mask = saved.Mask;
    const TAttribState& from = saved.State;
    TAttribState& to = S();
    if (mask & GL_CURRENT_BIT) {
        to.Colour = from.Colour;
        to.Normal = from.Normal;
        to.TexCoord = from.TexCoord;
    }
    // An enable comes back with its own group or with GL_ENABLE_BIT, the group's other values only
    // with the group. After PushAttrib(GL_ENABLE_BIT), a changed blend function stays changed
    // while Blend returns to its saved value. The pairs below follow the same pattern.
    if (mask & (GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT)) to.Blend = from.Blend;
    if (mask & GL_COLOR_BUFFER_BIT) {
        to.BlendSource = from.BlendSource;
        to.BlendDestination = from.BlendDestination;
        to.ClearColour = from.ClearColour;
        to.ColourMask = from.ColourMask;
    }
    if (mask & (GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT)) to.DepthTest = from.DepthTest;
    if (mask & GL_DEPTH_BUFFER_BIT) {
        to.DepthFunction = from.DepthFunction;
        to.DepthMask = from.DepthMask;
        to.ClearDepth = from.ClearDepth;
    }
    if (mask & (GL_FOG_BIT | GL_ENABLE_BIT)) to.Fog = from.Fog;
    if (mask & GL_FOG_BIT) {
        to.FogMode = from.FogMode;
        to.FogDensity = from.FogDensity;
        to.FogStart = from.FogStart;
        to.FogEnd = from.FogEnd;
        to.FogColour = from.FogColour;
    }
    if (mask & (GL_LIGHTING_BIT | GL_ENABLE_BIT)) {
        to.Lighting = from.Lighting;
        to.Light0 = from.Light0;
        to.ColourMaterial = from.ColourMaterial;
    }
    if (mask & GL_LIGHTING_BIT) {
        to.TwoSided = from.TwoSided;
        to.ShadeModel = from.ShadeModel;
        to.ColourMaterialFace = from.ColourMaterialFace;
        to.ColourMaterialMode = from.ColourMaterialMode;
        to.SceneAmbient = from.SceneAmbient;
        to.Light = from.Light;
        to.Materials = from.Materials;
    }
    if (mask & (GL_POLYGON_BIT | GL_ENABLE_BIT)) to.CullFace = from.CullFace;
    if (mask & GL_POLYGON_BIT) {
        to.CullFaceMode = from.CullFaceMode;
        to.FrontFace = from.FrontFace;
    }
    if (mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) to.Texture2D = from.Texture2D;
    if (mask & GL_TEXTURE_BIT) to.BoundTexture = from.BoundTexture;
    if (mask & (GL_TRANSFORM_BIT | GL_ENABLE_BIT)) to.Normalize = from.Normalize;
    // Only the mode returns. The matrix stacks are not part of the saved state, so the matrices
    // stay as they are and MatrixVersion need not rise.
    if (mask & GL_TRANSFORM_BIT) to.MatrixMode = from.MatrixMode;
    if (mask & GL_VIEWPORT_BIT) to.Viewport = from.Viewport;
    if (mask & GL_HINT_BIT) to.PerspectiveHint = from.PerspectiveHint;
    // The assignments above reached S only; without this call ES would go on with the blending,
    // depth, culling, texture and viewport from before the pop.
    ApplyEsState();
}

// The matrix names read the top of their own stack whatever the matrix mode is, and write sixteen
// floats; the normal writes three, the colours four. Names not listed go to ES, so a value kept
// only in the layer needs a case here to be found.
void APIENTRY GetFloatv(GLenum pname, GLfloat* params) {
    switch (pname) {
    case GL_MODELVIEW_MATRIX: std::memcpy(params, Layer->ModelView.back().data(), sizeof(TMatrix)); return;
    case GL_PROJECTION_MATRIX: std::memcpy(params, Layer->Projection.back().data(), sizeof(TMatrix)); return;
    case GL_TEXTURE_MATRIX: std::memcpy(params, Layer->TextureMatrix.back().data(), sizeof(TMatrix)); return;
    case GL_CURRENT_COLOR: std::memcpy(params, S().Colour.data(), sizeof(TVec4)); return;
    case GL_CURRENT_NORMAL: std::memcpy(params, S().Normal.data(), 3 * sizeof(float)); return;
    case GL_FOG_COLOR: std::memcpy(params, S().FogColour.data(), sizeof(TVec4)); return;
    case GL_FOG_DENSITY: params[0] = S().FogDensity; return;
    case GL_COLOR_CLEAR_VALUE: std::memcpy(params, S().ClearColour.data(), sizeof(TVec4)); return;
    default: ES.glGetFloatv(pname, params);
    }
}

void APIENTRY GetIntegerv(GLenum pname, GLint* params) {
    switch (pname) {
    case GL_VIEWPORT:
        for (int i = 0; i < 4; ++i) params[i] = S().Viewport[size_t(i)];
        return;
    case GL_MATRIX_MODE: params[0] = GLint(S().MatrixMode); return;
    // The matrix depths start at 1, as the first identity matrix counts, while the attribute stack
    // starts at 0.
    case GL_MODELVIEW_STACK_DEPTH: params[0] = GLint(Layer->ModelView.size()); return;
    case GL_PROJECTION_STACK_DEPTH: params[0] = GLint(Layer->Projection.size()); return;
    case GL_ATTRIB_STACK_DEPTH: params[0] = GLint(Layer->AttribStack.size()); return;
    case GL_TEXTURE_BINDING_2D: params[0] = GLint(S().BoundTexture); return;
    case GL_FOG_MODE: params[0] = GLint(S().FogMode); return;
    case GL_SHADE_MODEL: params[0] = GLint(S().ShadeModel); return;
    case GL_LIST_INDEX: params[0] = GLint(Layer->CompilingName); return;
    default: ES.glGetIntegerv(pname, params);
    }
}

// The layer's error goes first and is cleared by being read; an error waiting in ES stays there
// for the next call. A caller that wants both has to ask until it gets GL_NO_ERROR.
GLenum APIENTRY GetError() {
    if (Layer->Error != GL_NO_ERROR) {
        const GLenum error = Layer->Error;
        Layer->Error = GL_NO_ERROR;
        return error;
    }
    return ES.glGetError();
}

const GLubyte* APIENTRY GetString(GLenum name) { return ES.glGetString(name); }

void APIENTRY Finish() {
    // Vertices gathered in the layer are unknown to ES until they are drawn, so finishing without
    // this would leave them out. Flush does the same.
    FlushPending();
    ES.glFinish();
}

void APIENTRY Flush() {
    FlushPending();
    ES.glFlush();
}

void APIENTRY PixelStorei(GLenum pname, GLint param) {
    FlushPending();
    ES.glPixelStorei(pname, param);
}

void APIENTRY ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
    // Draws what has been gathered so that the pixels read include the geometry given so far.
    FlushPending();
    // GL_BGRA reads through EXT_read_format_bgra, which the ES systems the layer runs on offer.
    ES.glReadPixels(x, y, width, height, format, type, pixels);
}

}  // namespace entry

// Pairs each GL name with its function in entry. A state call added above has to be listed here as
// well to be handed to fill; IsVectorParameter and CopyParameter are helpers, not GL calls, and
// stay out.
void FillStateEntries(TEntryFiller& fill) {
    using namespace entry;
    fill(GL_ENTRY(glEnable), Enable);
    fill(GL_ENTRY(glDisable), Disable);
    fill(GL_ENTRY(glIsEnabled), IsEnabled);
    fill(GL_ENTRY(glMatrixMode), MatrixMode);
    fill(GL_ENTRY(glLoadIdentity), LoadIdentity);
    fill(GL_ENTRY(glLoadMatrixf), LoadMatrixf);
    fill(GL_ENTRY(glMultMatrixf), MultMatrixf);
    fill(GL_ENTRY(glMultMatrixd), MultMatrixd);
    fill(GL_ENTRY(glPushMatrix), PushMatrix);
    fill(GL_ENTRY(glPopMatrix), PopMatrix);
    fill(GL_ENTRY(glTranslatef), Translatef);
    fill(GL_ENTRY(glScalef), Scalef);
    fill(GL_ENTRY(glRotatef), Rotatef);
    fill(GL_ENTRY(glFrustum), Frustum);
    fill(GL_ENTRY(glOrtho), Ortho);
    fill(GL_ENTRY(glLightfv), Lightfv);
    fill(GL_ENTRY(glLightf), Lightf);
    fill(GL_ENTRY(glLightModeli), LightModeli);
    fill(GL_ENTRY(glLightModelfv), LightModelfv);
    fill(GL_ENTRY(glMaterialfv), Materialfv);
    fill(GL_ENTRY(glMaterialf), Materialf);
    fill(GL_ENTRY(glColorMaterial), ColorMaterial);
    fill(GL_ENTRY(glShadeModel), ShadeModel);
    fill(GL_ENTRY(glFogfv), Fogfv);
    fill(GL_ENTRY(glFogf), Fogf);
    fill(GL_ENTRY(glFogi), Fogi);
    fill(GL_ENTRY(glHint), Hint);
    fill(GL_ENTRY(glBlendFunc), BlendFunc);
    fill(GL_ENTRY(glDepthFunc), DepthFunc);
    fill(GL_ENTRY(glDepthMask), DepthMask);
    fill(GL_ENTRY(glColorMask), ColorMask);
    fill(GL_ENTRY(glCullFace), CullFace);
    fill(GL_ENTRY(glFrontFace), FrontFace);
    fill(GL_ENTRY(glClearColor), ClearColor);
    fill(GL_ENTRY(glClearDepth), ClearDepth);
    fill(GL_ENTRY(glClear), Clear);
    fill(GL_ENTRY(glViewport), Viewport);
    fill(GL_ENTRY(glPushAttrib), PushAttrib);
    fill(GL_ENTRY(glPopAttrib), PopAttrib);
    fill(GL_ENTRY(glGetFloatv), GetFloatv);
    fill(GL_ENTRY(glGetIntegerv), GetIntegerv);
    fill(GL_ENTRY(glGetError), GetError);
    fill(GL_ENTRY(glGetString), GetString);
    fill(GL_ENTRY(glFinish), Finish);
    fill(GL_ENTRY(glFlush), Flush);
    fill(GL_ENTRY(glPixelStorei), PixelStorei);
    fill(GL_ENTRY(glReadPixels), ReadPixels);
}

}  // namespace gles3
