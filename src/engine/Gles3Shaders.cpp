// The shader programs that stand for GL 1.1's fixed pipeline: one GLSL ES 3.00 program per state
// combination in use (lit or not, textured or not, fog mode, colour material, two-sided lighting,
// normalisation, a local or a directional light, flat shading), generated from one source with
// switches, compiled on first use and kept. Lighting is per vertex with GL 1.1's equations for one
// light (viewer at infinity). Fog is worked out from the eye-plane distance |z|, the distance Mesa's
// fixed path takes: the exponential factors per vertex, as GL 1.1 allows (an exp per vertex instead
// of one per fragment, a difference of well under a level across the production's triangles), the
// linear one per vertex too but clamped per fragment, which makes it exact. Uniforms are uploaded
// only when their value differs from the program's last.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "common/Exceptions.h"
#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

namespace {

// Together the bits are the key of a program. CurrentKey sets them from the GL state and Header
// turns them into macros for the shader source, so a new switch needs a bit, a line in CurrentKey
// and a line in Header. Lighting with the light enabled is 1 + 512 = 513, for example. At most one
// of the three fog bits is set.
enum EKeyBit : uint32_t {
    kLit = 1u << 0,
    kTextured = 1u << 1,
    kFogLinear = 1u << 2,
    kFogExp = 1u << 3,
    kFogExp2 = 1u << 4,
    kColourMaterial = 1u << 5,
    kTwoSided = 1u << 6,
    kNormalize = 1u << 7,
    kLocalLight = 1u << 8,
    kLightOn = 1u << 9,
    kFlat = 1u << 10,
    kTransformedTexCoords = 1u << 11,  // textured under a texture matrix other than the identity
    kSameSides = 1u << 12,  // two-sided with one material for both sides: the light is worked out once
};

// The values index both tables below and the arrays in TProgram, so an insertion must go to the
// same place in each table. The five front entries and the five back ones must stay consecutive
// and in the same order, because PrepareProgram reaches them by adding 0 to 4 to the first.
enum EUniform {
    kMvp,
    kModelView,
    kNormalMatrix,
    kTextureMatrix,
    kLightPosition,
    kHalfVector,
    kLightAmbient,
    kLightDiffuse,
    kLightSpecular,
    kAttenuation,
    kSceneAmbient,
    kFrontAmbient,
    kFrontDiffuse,
    kFrontSpecular,
    kFrontEmission,
    kFrontShininess,
    kBackAmbient,
    kBackDiffuse,
    kBackSpecular,
    kBackEmission,
    kBackShininess,
    kFogColour,
    kFogParameters,
    kUniformCount
};

// Spelled as in the shaders, with a material's members queried one at a time through the dot. A
// misspelt name raises no error: its location is -1 and Upload skips it.
constexpr const char* kUniformNames[kUniformCount] = {
    "uMvp",          "uModelView",    "uNormalMatrix", "uTextureMatrix", "uLightPosition", "uHalfVector", "uLightAmbient",
    "uLightDiffuse", "uLightSpecular", "uAttenuation", "uSceneAmbient",  "uFront.ambient", "uFront.diffuse",
    "uFront.specular", "uFront.emission", "uFront.shininess", "uBack.ambient", "uBack.diffuse", "uBack.specular",
    "uBack.emission", "uBack.shininess", "uFogColour", "uFogParameters"};

// Sizes in floats. Upload picks the GL call from the size alone, so 16 must be a mat4, 9 a mat3, 4
// a vec4, 3 a vec3 and 1 a float.
constexpr int kUniformSizes[kUniformCount] = {16, 16, 9, 16, 4, 3, 4, 4, 4, 3, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 1, 4, 3};
// Both tables name every uniform: a short one would leave its last entries empty.
static_assert(kUniformSizes[kUniformCount - 1] == 3 && kUniformNames[kUniformCount - 1] != nullptr);

// A plain record that is copied into the map. It has no destructor, so the GL program lives until
// ReleasePrograms deletes it by Id.
struct TProgram {
    GLuint Id = 0;
    GLint Locations[kUniformCount];
    // Sixteen floats hold the largest uniform, a mat4. A row means something only once its Known
    // flag is set.
    float Cached[kUniformCount][16];
    bool Known[kUniformCount] = {};
};

// Null outside the span between CompileStartupPrograms and ReleasePrograms. ProgramFor uses it
// without a check.
std::unordered_map<uint32_t, TProgram>* gPrograms = nullptr;
// Mirrors the program last given to glUseProgram, to save repeated binds. A bind made without
// updating it would send later uniforms to the wrong program.
GLuint gCurrentProgram = 0;

// Header's text must come in front, as it holds the version line and the macros tested here. The
// pow calls are guarded because GLSL leaves pow undefined for a negative base and for 0 to the
// power 0, where GL's lighting wants 1. With n.VP = 0.6 the front side gets 0.6 of the diffuse
// light and the back side max(-0.6, 0) = 0, so its specular term is off too.
const char* const kVertexBody = R"(
layout(location = 0) in vec4 aPosition;  // w is 1 unless an array gives it
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec4 aColour;
uniform mat4 uMvp;
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
uniform mat4 uTextureMatrix;
uniform vec4 uLightPosition;  // a directional light's as a unit vector
uniform vec3 uHalfVector;
uniform vec4 uLightAmbient;
uniform vec4 uLightDiffuse;
uniform vec4 uLightSpecular;
uniform vec3 uAttenuation;
uniform vec4 uSceneAmbient;
struct Material { vec4 ambient; vec4 diffuse; vec4 specular; vec4 emission; float shininess; };
uniform Material uFront;
uniform Material uBack;
SHADE out vec4 vFrontColour;
#if TWO_SIDED
SHADE out vec4 vBackColour;
#endif
#if TEXTURED
out vec2 vTexCoord;
#endif
#if FOG_LINEAR || FOG_EXP || FOG_EXP2
uniform vec3 uFogParameters;  // density, end, 1 / (end - start)
out float vFogFactor;
#endif

#if LIT
// GL 1.1's colour of one side from the two dot products with the side's normal.
vec4 Shade(float nDotVP, float nDotH, float attenuation, Material m) {
#if COLOUR_MATERIAL
    vec4 ambient = aColour;
    vec4 diffuse = aColour;
#else
    vec4 ambient = m.ambient;
    vec4 diffuse = m.diffuse;
#endif
    vec3 colour = m.emission.rgb + ambient.rgb * uSceneAmbient.rgb;
#if LIGHT_ON
    nDotVP = max(nDotVP, 0.0);
    nDotH = max(nDotH, 0.0);
    float specular = 0.0;
    if (nDotVP > 0.0) specular = m.shininess == 0.0 ? 1.0 : pow(nDotH, m.shininess);
    colour += attenuation * (ambient.rgb * uLightAmbient.rgb + nDotVP * diffuse.rgb * uLightDiffuse.rgb +
                             specular * m.specular.rgb * uLightSpecular.rgb);
#endif
    return clamp(vec4(colour, diffuse.a), 0.0, 1.0);
}

// Both sides' colours; the back side's normal is the front's reversed, so its dot products are
// the front's negated.
void Light(vec3 n, vec3 eye, out vec4 front, out vec4 back) {
    float attenuation = 1.0;
    float nDotVP = 0.0, nDotH = 0.0;
#if LIGHT_ON
#if LOCAL_LIGHT
    vec3 toLight = uLightPosition.xyz / uLightPosition.w - eye;
    float d = length(toLight);
    vec3 VP = toLight / d;
    attenuation = 1.0 / (uAttenuation.x + uAttenuation.y * d + uAttenuation.z * d * d);
    vec3 h = normalize(VP + vec3(0.0, 0.0, 1.0));
#else
    // A directional light's unit vector and half vector are the same for every vertex.
    vec3 VP = uLightPosition.xyz;
    vec3 h = uHalfVector;
#endif
    nDotVP = dot(n, VP);
    nDotH = dot(n, h);
#endif
#if TWO_SIDED && SAME_SIDES
    // One material on both sides: the sides differ only in the signs of the two dot products, so
    // the products of the material with the light, and the specular power of |n.h| (at most one
    // side's n.h is positive), serve both.
#if COLOUR_MATERIAL
    vec4 ambient = aColour;
    vec4 diffuse = aColour;
#else
    vec4 ambient = uFront.ambient;
    vec4 diffuse = uFront.diffuse;
#endif
    vec3 base = uFront.emission.rgb + ambient.rgb * uSceneAmbient.rgb;
    vec3 frontColour = base, backColour = base;
#if LIGHT_ON
    vec3 lightAmbient = ambient.rgb * uLightAmbient.rgb;
    vec3 lightDiffuse = diffuse.rgb * uLightDiffuse.rgb;
    vec3 lightSpecular = uFront.specular.rgb * uLightSpecular.rgb;
    float shininess = uFront.shininess;
    float power = shininess == 0.0 ? 1.0 : pow(abs(nDotH), shininess);
    float frontSpecular = nDotVP > 0.0 && (nDotH > 0.0 || shininess == 0.0) ? power : 0.0;
    float backSpecular = nDotVP < 0.0 && (nDotH < 0.0 || shininess == 0.0) ? power : 0.0;
    frontColour += attenuation * (lightAmbient + max(nDotVP, 0.0) * lightDiffuse + frontSpecular * lightSpecular);
    backColour += attenuation * (lightAmbient + max(-nDotVP, 0.0) * lightDiffuse + backSpecular * lightSpecular);
#endif
    front = clamp(vec4(frontColour, diffuse.a), 0.0, 1.0);
    back = clamp(vec4(backColour, diffuse.a), 0.0, 1.0);
#else
    front = Shade(nDotVP, nDotH, attenuation, uFront);
#if TWO_SIDED
    back = Shade(-nDotVP, -nDotH, attenuation, uBack);
#else
    back = front;
#endif
#endif
}
#endif

void main() {
    vec4 position = aPosition;
    gl_Position = uMvp * position;
#if (LIT && LOCAL_LIGHT) || FOG_LINEAR || FOG_EXP || FOG_EXP2
    vec3 eye = (uModelView * position).xyz;
#else
    vec3 eye = vec3(0.0);
#endif
#if FOG_LINEAR || FOG_EXP || FOG_EXP2
    float distance = abs(eye.z);
#if FOG_LINEAR
    // Affine in the distance, so interpolating it is exact; it is clamped per fragment, where the
    // fog's start or end may cross a triangle.
    vFogFactor = (uFogParameters.y - distance) * uFogParameters.z;
#elif FOG_EXP
    vFogFactor = clamp(exp(-uFogParameters.x * distance), 0.0, 1.0);
#else
    float df = uFogParameters.x * distance;
    vFogFactor = clamp(exp(-df * df), 0.0, 1.0);
#endif
#endif
#if TEXTURE_MATRIX
    vTexCoord = (uTextureMatrix * vec4(aTexCoord, 0.0, 1.0)).xy;
#elif TEXTURED
    vTexCoord = aTexCoord;
#endif
#if LIT
    vec3 n = uNormalMatrix * aNormal;
#if NORMALIZE
    n = normalize(n);
#endif
    vec4 back;
    Light(n, eye, vFrontColour, back);
#if TWO_SIDED
    vBackColour = back;
#endif
#else
    vFrontColour = clamp(aColour, 0.0, 1.0);
#if TWO_SIDED
    vBackColour = vFrontColour;
#endif
#endif
}
)";

// The inputs must match the vertex shader's outputs under the same macros, or the program does not
// link. The texture multiplies the colour before fog is mixed in, and fog leaves alpha alone. A
// fog factor of 1 keeps the colour and 0 gives pure fog, so 0.75 keeps three quarters of the
// colour.
const char* const kFragmentBody = R"(
SHADE in vec4 vFrontColour;
#if TWO_SIDED
SHADE in vec4 vBackColour;
#endif
#if TEXTURED
in vec2 vTexCoord;
#endif
#if FOG_LINEAR || FOG_EXP || FOG_EXP2
in float vFogFactor;
#endif
uniform sampler2D uTexture;
uniform vec4 uFogColour;
out vec4 fragColour;

void main() {
#if TWO_SIDED
    vec4 colour = gl_FrontFacing ? vFrontColour : vBackColour;
#else
    vec4 colour = vFrontColour;
#endif
#if TEXTURED
    colour *= texture(uTexture, vTexCoord);
#endif
#if FOG_LINEAR
    colour.rgb = mix(uFogColour.rgb, colour.rgb, clamp(vFogFactor, 0.0, 1.0));
#elif FOG_EXP || FOG_EXP2
    colour.rgb = mix(uFogColour.rgb, colour.rgb, vFogFactor);
#endif
    fragColour = colour;
}
)";

// Builds the text that goes before both bodies. A macro whose bit is clear is still defined, as 0,
// because GLSL ES rejects an undefined name in an #if.
std::string Header(uint32_t key) {
    const auto define = [&](const char* name, uint32_t bit) {
        return std::string("#define ") + name + ((key & bit) ? " 1\n" : " 0\n");
    };
    // The version line has to be the very first in the source. The precision line is needed
    // because ES fragment shaders have no default precision for float.
    std::string text = "#version 300 es\nprecision highp float;\n";
    text += define("LIT", kLit) + define("TEXTURED", kTextured) + define("FOG_LINEAR", kFogLinear) +
            define("FOG_EXP", kFogExp) + define("FOG_EXP2", kFogExp2) + define("COLOUR_MATERIAL", kColourMaterial) +
            define("TWO_SIDED", kTwoSided) + define("NORMALIZE", kNormalize) + define("LOCAL_LIGHT", kLocalLight) +
            define("LIGHT_ON", kLightOn) + define("TEXTURE_MATRIX", kTransformedTexCoords) +
            define("SAME_SIDES", kSameSides);
    // Applies to the front and back colours but not to the texture coordinates or the fog factor,
    // which stay interpolated. With flat, ES takes the value of a primitive's last vertex.
    text += (key & kFlat) ? "#define SHADE flat\n" : "#define SHADE smooth\n";
    return text;
}

// Returns a shader that the caller must delete, or throws TException with the driver's log. It
// needs a current context.
GLuint CompileShader(GLenum type, const std::string& source) {
    const GLuint shader = ES.glCreateShader(type);
    const char* text = source.c_str();
    ES.glShaderSource(shader, 1, &text, nullptr);
    ES.glCompileShader(shader);
    GLint ok = 0;
    ES.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        ES.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // Deleted before the throw, since the caller never gets the name.
        ES.glDeleteShader(shader);
        // Line breaks become spaces so that the message stays on one line.
        std::string line = log;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        throw TException(std::string("GLES3 layer: the ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                         " shader does not compile: " + line);
    }
    return shader;
}

// Finds the program for a key or builds it. The returned reference stays good while other programs
// are added, as an unordered_map does not move its elements when it grows. If compiling or linking
// throws, nothing is stored and the next call with that key tries again. A newly built program is
// left bound.
TProgram& ProgramFor(uint32_t key) {
    auto found = gPrograms->find(key);
    if (found != gPrograms->end()) return found->second;
    const std::string header = Header(key);
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, header + kVertexBody);
    GLuint fragment = 0;
    // Without this catch a failing fragment shader would leak the vertex shader already compiled.
    try {
        fragment = CompileShader(GL_FRAGMENT_SHADER, header + kFragmentBody);
    } catch (...) {
        ES.glDeleteShader(vertex);
        throw;
    }
    TProgram program;
    program.Id = ES.glCreateProgram();
    ES.glAttachShader(program.Id, vertex);
    ES.glAttachShader(program.Id, fragment);
    ES.glLinkProgram(program.Id);
    // Attached shaders are only marked for deletion here and go away with the program, so this is
    // right whether or not the link succeeded.
    ES.glDeleteShader(vertex);
    ES.glDeleteShader(fragment);
    GLint ok = 0;
    ES.glGetProgramiv(program.Id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        ES.glGetProgramInfoLog(program.Id, sizeof log, nullptr, log);
        ES.glDeleteProgram(program.Id);
        throw TException(std::string("GLES3 layer: a program does not link: ") + log);
    }
    // A uniform that this variant does not use gets -1. Names and locations are looked up once
    // here rather than at each draw.
    for (int i = 0; i < kUniformCount; ++i) program.Locations[i] = ES.glGetUniformLocation(program.Id, kUniformNames[i]);
    // glUniform calls act on the bound program, so it must be bound before the sampler is set.
    // gCurrentProgram follows at once to stay true.
    ES.glUseProgram(program.Id);
    gCurrentProgram = program.Id;
    // The sampler reads texture unit 0 for the life of the program. In an untextured variant the
    // location may be -1, which GL ignores silently.
    ES.glUniform1i(ES.glGetUniformLocation(program.Id, "uTexture"), 0);
    // The copy starts with no Known flag set, so the first Upload of each active uniform reaches
    // GL.
    return gPrograms->emplace(key, program).first->second;
}

// Reduces the current state to a key, leaving out state that cannot affect the result so that
// fewer programs are built: the lighting options count only while lighting is on. With sameColour
// the caller vouches that all vertices of the draw have one colour.
uint32_t CurrentKey(bool sameColour) {
    const TAttribState& s = Layer->S;
    uint32_t key = 0;
    if (s.Lighting) {
        key |= kLit;
        if (s.ColourMaterial && s.ColourMaterialMode == GL_AMBIENT_AND_DIFFUSE) key |= kColourMaterial;
        if (s.TwoSided) key |= kTwoSided;
        // The whole materials are compared, since the shader then reads uFront for both sides and
        // never uBack.
        if (s.TwoSided && s.Materials[0] == s.Materials[1]) key |= kSameSides;
        if (s.Normalize) key |= kNormalize;
        if (s.Light0) key |= kLightOn;
        // A w of zero means a direction; any other w is a position, which the shader divides by w.
        if (s.Light.EyePosition[3] != 0) key |= kLocalLight;
    }
    // An incomplete texture draws as if texturing were off, as GL 1.1 has it.
    if (s.Texture2D && TextureComplete(s.BoundTexture)) {
        key |= kTextured;
        // Under the identity the coordinates pass straight through, which saves a matrix product
        // per vertex.
        if (Layer->TextureMatrix.back() != IdentityMatrix()) key |= kTransformedTexCoords;
    }
    // Any mode other than linear and exp is taken as exp2.
    if (s.Fog) key |= s.FogMode == GL_LINEAR ? kFogLinear : s.FogMode == GL_EXP ? kFogExp : kFogExp2;
    // Unlit, the colour reaching the fragments is the vertices' own: when they all have the same,
    // flat shading gives every fragment exactly that value, and saves interpolating four values
    // per fragment (full-window pictures are most of the fill of the 2D layers).
    if (s.ShadeModel == GL_FLAT || (sameColour && !(key & kLit))) key |= kFlat;
    return key;
}

// The inverse transpose of the upper 3x3 of the modelview matrix, which takes normals to eye space.
std::array<float, 9> NormalMatrix(const TMatrix& m) {
    // The matrix is stored by columns, so a, b, c are its first row, at indices 0, 4 and 8.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    // Expansion along the first row, reusing its cofactors.
    const float determinant = a * A + b * B + c * C;
    // A singular matrix has no inverse; the zero turns all nine results into 0 instead of
    // infinities or NaNs. For a uniform scale of 2 the diagonal cofactors are 4 and the
    // determinant 8, which gives 0.5 on the diagonal.
    const float inverse = determinant != 0 ? 1.0f / determinant : 0.0f;
    // The inverse transpose is the cofactor matrix over the determinant; stored column by column.
    return {A * inverse, D * inverse, G * inverse, B * inverse, E * inverse,
            H * inverse, C * inverse, F * inverse, I * inverse};
}

// The program must already be bound, as the glUniform calls write to the bound one. The value must
// point to at least as many floats as kUniformSizes gives.
void Upload(TProgram& program, EUniform uniform, const float* value) {
    const GLint location = program.Locations[uniform];
    // Lets callers upload without asking whether this variant uses the uniform.
    if (location < 0) return;
    const int size = kUniformSizes[uniform];
    const size_t bytes = size_t(size) * sizeof(float);
    // The comparison is by bytes: 0.0 and -0.0 count as different, which costs one extra upload at
    // worst, and a NaN with the same bits counts as unchanged.
    if (program.Known[uniform] && std::memcmp(program.Cached[uniform], value, bytes) == 0) return;
    std::memcpy(program.Cached[uniform], value, bytes);
    program.Known[uniform] = true;
    switch (size) {
    // No transposing, because the matrices are already stored by columns.
    case 16: ES.glUniformMatrix4fv(location, 1, GL_FALSE, value); break;
    case 9: ES.glUniformMatrix3fv(location, 1, GL_FALSE, value); break;
    case 4: ES.glUniform4fv(location, 1, value); break;
    case 3: ES.glUniform3fv(location, 1, value); break;
    default: ES.glUniform1f(location, value[0]);
    }
}

// Matrices worked out from the current stacks and shared by all programs. They mean nothing until
// PrepareProgram has filled them and Version records the state they came from.
struct TDerived {
    uint64_t Version = 0;
    TMatrix Mvp;
    std::array<float, 9> Normal;
};
TDerived gDerived;

}  // namespace

// Called before a draw, after CompileStartupPrograms. It goes from state to key to program, binds
// it, refreshes the derived matrices and uploads what the variant reads. The result tells the
// caller, in order, whether the shader needs colours, normals and texture coordinates. A key not
// seen before is compiled here, so this can throw.
TProgramInputs PrepareProgram(bool sameColour) {
    const uint32_t key = CurrentKey(sameColour);
    TProgram& program = ProgramFor(key);
    // A program that ProgramFor has just built is bound already and skips this.
    if (gCurrentProgram != program.Id) {
        ES.glUseProgram(program.Id);
        gCurrentProgram = program.Id;
    }
    // Whatever changes a projection or modelview matrix must also change MatrixVersion, or draws
    // go on with the old product and normals.
    if (gDerived.Version != Layer->MatrixVersion) {
        gDerived.Version = Layer->MatrixVersion;
        gDerived.Mvp = Multiply(Layer->Projection.back(), Layer->ModelView.back());
        gDerived.Normal = NormalMatrix(Layer->ModelView.back());
    }
    const TAttribState& s = Layer->S;
    // Uploaded even when the matrices have not changed, since another program may have been in use
    // when they did. The program's own cache decides whether GL is called.
    Upload(program, kMvp, gDerived.Mvp.data());
    // The same condition under which the vertex shader works out the eye position; the two must
    // change together.
    if (key & (kLocalLight | kFogLinear | kFogExp | kFogExp2))
        Upload(program, kModelView, Layer->ModelView.back().data());
    if (key & kTransformedTexCoords) Upload(program, kTextureMatrix, Layer->TextureMatrix.back().data());
    if (key & kLit) {
        Upload(program, kNormalMatrix, gDerived.Normal.data());
        if (key & kLocalLight) {
            Upload(program, kLightPosition, s.Light.EyePosition.data());
        } else {
            // The unit vector towards a directional light and the half vector with the viewer at
            // infinity, once per draw rather than once per vertex.
            const TVec4& p = s.Light.EyePosition;
            // For a direction (0, 3, 4) the length is 5 and the unit vector (0, 0.6, 0.8). Adding
            // the viewer's (0, 0, 1) gives (0, 0.6, 1.8), of length about 1.897, so the half
            // vector is about (0, 0.316, 0.949).
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            // A zero direction stays zero instead of dividing by 0, and its dot products are then
            // 0.
            const float scale = length > 0 ? 1.0f / length : 0.0f;
            const float direction[4] = {p[0] * scale, p[1] * scale, p[2] * scale, 0};
            const float hx = direction[0], hy = direction[1], hz = direction[2] + 1.0f;
            const float halfLength = std::sqrt(hx * hx + hy * hy + hz * hz);
            // A light from straight behind, (0, 0, -1), cancels the viewer's vector, so the half
            // vector has no direction and is left at zero.
            const float halfScale = halfLength > 0 ? 1.0f / halfLength : 0.0f;
            const float half[3] = {hx * halfScale, hy * halfScale, hz * halfScale};
            Upload(program, kLightPosition, direction);
            Upload(program, kHalfVector, half);
        }
        Upload(program, kLightAmbient, s.Light.Ambient.data());
        Upload(program, kLightDiffuse, s.Light.Diffuse.data());
        Upload(program, kLightSpecular, s.Light.Specular.data());
        Upload(program, kAttenuation, s.Light.Attenuation.data());
        Upload(program, kSceneAmbient, s.SceneAmbient.data());
        // Both sides are offered every time. Where the variant does not read uBack, its locations
        // are -1 and Upload returns at once.
        for (int side = 0; side < 2; ++side) {
            const TMaterial& m = s.Materials[size_t(side)];
            // Relies on the enum's order: ambient, diffuse, specular, emission, shininess from
            // here on.
            const int base = side == 0 ? kFrontAmbient : kBackAmbient;
            Upload(program, EUniform(base + 0), m.Ambient.data());
            Upload(program, EUniform(base + 1), m.Diffuse.data());
            Upload(program, EUniform(base + 2), m.Specular.data());
            Upload(program, EUniform(base + 3), m.Emission.data());
            Upload(program, EUniform(base + 4), &m.Shininess);
        }
    }
    if (key & (kFogLinear | kFogExp | kFogExp2)) {
        Upload(program, kFogColour, s.FogColour.data());
        const float range = s.FogEnd - s.FogStart;
        // With start 10 and end 30 the third value is 1 / 20 = 0.05, and a distance of 15 gives
        // (30 - 15) * 0.05 = 0.75. Equal start and end would divide by 0; the zero used instead
        // makes the linear factor 0, which is full fog.
        const float parameters[3] = {s.FogDensity, s.FogEnd, range != 0 ? 1.0f / range : 0.0f};
        Upload(program, kFogParameters, parameters);
    }
    // Lit, the colour is read only where it stands for the material.
    return {!(key & kLit) || (key & kColourMaterial) != 0, (key & kLit) != 0, (key & kTextured) != 0};
}

// Needs a current context and loaded entry points, and comes before any PrepareProgram. An earlier
// map must have gone through ReleasePrograms first, as the pointer is simply overwritten. If a
// compile throws, the map stays set and ReleasePrograms still clears it.
void CompileStartupPrograms() {
    gPrograms = new std::unordered_map<uint32_t, TProgram>();
    gCurrentProgram = 0;
    // Forgets matrices from an earlier run, whose version number could equal one from the new run.
    gDerived = TDerived{};
    // The plainest and the most complete programs, so a shader that cannot compile here is
    // reported at binding time rather than at the first draw.
    ProgramFor(0);
    // Two two-sided programs are built because kSameSides takes a separate branch in the shader's
    // Light function, while the other goes through Shade.
    ProgramFor(kLit | kTextured | kFogExp2 | kColourMaterial | kTwoSided | kNormalize | kLightOn | kLocalLight |
               kTransformedTexCoords);
    ProgramFor(kLit | kTextured | kFogExp2 | kColourMaterial | kTwoSided | kSameSides | kNormalize | kLightOn |
               kLocalLight | kTransformedTexCoords);
}

// Does nothing when there is no map, so it may be called twice or before startup. The entry point
// is tested because it may not be loaded; the map is freed either way. The context should still be
// current for the GL programs to go.
void ReleasePrograms() {
    if (!gPrograms) return;
    for (auto& [key, program] : *gPrograms)
        if (ES.glDeleteProgram) ES.glDeleteProgram(program.Id);
    delete gPrograms;
    // Makes a second call return early.
    gPrograms = nullptr;
    gCurrentProgram = 0;
}

}  // namespace gles3
