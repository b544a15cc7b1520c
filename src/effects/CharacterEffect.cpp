/*
 * Plays a vertex-animated model: the constructor reads the model and makes one texture per
 * surface, and Render turns the tracks into a transform and a pair of frames. DrawModel then
 * blends those two frames vertex by vertex into the effect's reused pose buffers and draws each
 * surface from them. Normals come from a lookup table built once for the whole program. The frame
 * track's range depends on the model, so that track is added only after reading, and it must stay
 * last because Render finds tracks by index.
 */
#include "effects/CharacterEffect.h"

#include <cmath>
#include <numbers>

#include "assets/Loader.h"
#include "assets/TextureBatch.h"
#include "assets/TextureImage.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"

namespace {

// Parameter indices, in creation order.
enum : int {
    kXPosition, kYPosition, kZPosition, kScaleParameter, kXRotation, kYRotation, kZRotation, kFlash, kLight,
    kFrame
};

// The format's own encoding: the low byte is the longitude and the high byte the latitude, each
// 0..255 for a full turn; x = cos(lat) sin(lng), y = sin(lat) sin(lng), z = cos(lng).
TNormalTable MakeNormalTable() {
    TNormalTable table{};
    // Dividing by 255 makes byte 255 land on the full turn, the same direction as byte 0. A low
    // byte of 0 gives (0, 0, 1) whatever the high byte is.
    const double step = 2.0 * std::numbers::pi / 255.0;
    for (int low = 0; low < 256; ++low)
        for (int high = 0; high < 256; ++high) {
            const double longitude = low * step;
            const double latitude = high * step;
            table[size_t(low)][size_t(high)] = {std::cos(latitude) * std::sin(longitude),
                                                std::sin(latitude) * std::sin(longitude), std::cos(longitude)};
        }
    return table;
}

const TNormalTable& NormalTableInstance() {
    // Built on the first call, which the reference below makes during static initialization.
    static const TNormalTable table = MakeNormalTable();
    return table;
}

}  // namespace

const TNormalTable& NormalTable = NormalTableInstance();

void DrawModel(const TMD3Model& model, const std::vector<GLuint>& surfaceTextures, int32_t frameA, int32_t frameB,
               float fraction, TModelPose& pose) {
    bool arraysOn = false;
    for (size_t s = 0; s < model.Surfaces.size(); ++s) {
        const TMD3Surface& surface = model.Surfaces[s];
        const int32_t frames = surface.Header.FrameCount;
        // A surface that lacks either frame is skipped whole, which keeps both pose pointers below
        // inside its vertex data.
        if (frameA < 0 || frameB < 0 || frameA >= frames || frameB >= frames) continue;
        if (s < surfaceTextures.size()) GL.glBindTexture(GL_TEXTURE_2D, surfaceTextures[s]);
        const size_t vertexCount = size_t(surface.Header.VertexCount);
        // Frames lie back to back, vertexCount entries each: with 100 vertices, frame 2 starts at
        // entry 200.
        const TMD3Vertex* poseA = surface.FrameVertices.data() + size_t(frameA) * vertexCount;
        const TMD3Vertex* poseB = surface.FrameVertices.data() + size_t(frameB) * vertexCount;
        // The pose is blended once per vertex into client arrays and the triangles index them: the
        // same corners as one call per corner, a fraction of the calls.
        pose.TexCoords.resize(vertexCount * 2);
        pose.Normals.resize(vertexCount * 3);
        pose.Positions.resize(vertexCount * 3);
        for (size_t i = 0; i < vertexCount; ++i) {
            const TMD3Vertex& a = poseA[i];
            const TMD3Vertex& b = poseB[i];
            const auto& nA = NormalTable[a.NormalLow][a.NormalHigh];
            const auto& nB = NormalTable[b.NormalLow][b.NormalHigh];
            const TMD3TexCoord& st = surface.SurfaceTexCoords[i];
            pose.TexCoords[i * 2] = st.S;
            // T is flipped, so a stored 0.25 goes out as 0.75.
            pose.TexCoords[i * 2 + 1] = 1.0f - st.T;
            // Blended in double, as the table holds them; OpenGL keeps a normal as float.
            pose.Normals[i * 3] = float(nA[0] + fraction * (nB[0] - nA[0]));
            pose.Normals[i * 3 + 1] = float(nA[1] + fraction * (nB[1] - nA[1]));
            pose.Normals[i * 3 + 2] = float(nA[2] + fraction * (nB[2] - nA[2]));
            // Both ends are scaled before blending; scaled values 10 and 20 with fraction 0.25
            // give 12.5.
            const float ax = a.X * kMd3PositionScale, ay = a.Y * kMd3PositionScale, az = a.Z * kMd3PositionScale;
            const float bx = b.X * kMd3PositionScale, by = b.Y * kMd3PositionScale, bz = b.Z * kMd3PositionScale;
            pose.Positions[i * 3] = ax + fraction * (bx - ax);
            pose.Positions[i * 3 + 1] = ay + fraction * (by - ay);
            pose.Positions[i * 3 + 2] = az + fraction * (bz - az);
        }
        if (surface.Triangles.empty()) continue;
        // Switched on at the first surface that has triangles, so a model with nothing to draw
        // leaves the client state alone.
        if (!arraysOn) {
            GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            GL.glEnableClientState(GL_NORMAL_ARRAY);
            GL.glEnableClientState(GL_VERTEX_ARRAY);
            arraysOn = true;
        }
        // Set again for each surface, since the resizes above may have moved the buffers. OpenGL
        // reads them during glDrawElements, so they must not change before that call.
        GL.glTexCoordPointer(2, GL_FLOAT, 0, pose.TexCoords.data());
        GL.glNormalPointer(GL_FLOAT, 0, pose.Normals.data());
        GL.glVertexPointer(3, GL_FLOAT, 0, pose.Positions.data());
        // The reader checked every index against the vertex count.
        static_assert(sizeof(TMD3Triangle) == 3 * sizeof(GLuint));
        GL.glDrawElements(GL_TRIANGLES, GLsizei(surface.Triangles.size() * 3), GL_UNSIGNED_INT,
                          surface.Triangles.data());
    }
    if (arraysOn) {
        GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        GL.glDisableClientState(GL_NORMAL_ARRAY);
        GL.glDisableClientState(GL_VERTEX_ARRAY);
    }
}

// Create runs first while modelRead_ is still false, so it leaves out the frame track; that track
// follows at the end, when the frame count is known. LoopModel must be set before then because it
// widens the range.
TCharacterEffect::TCharacterEffect(const std::string& modelFileName, const std::string& textureFileName) {
    Create();
    LoopModel = modelFileName == kLoopModelFileName;
    if (Loader) {
        const std::string path = Loader->ExtractToTemp(modelFileName, ".md3");
        // The reader says why in one line; an absent model is already counted, silently.
        if (!Model.ReadMD3(path, modelFileName)) {
            if (!Model.ReadFailure.empty()) Log(Model.ReadFailure);
            Loader->ReportUnusable(modelFileName);
        }
    }
    Model.FrameRate = 30;
    for (size_t s = 0; s < Model.Surfaces.size(); ++s) {
        // The texture name is copied before the move empties the pointer. Images keeps the object,
        // and both lists share the surface index.
        auto bitmap = MakeTexture(textureFileName);
        SurfaceTextures.push_back(bitmap->TextureId);
        Images.push_back(std::move(bitmap));
    }
    modelRead_ = true;
    AddFrameParameter();
}

// Defined here because the header only declares TTextureImage, and destroying the unique_ptrs
// needs the full type.
TCharacterEffect::~TCharacterEffect() = default;

void TCharacterEffect::Create() {
    TEffect::Create();
    AddTracks(Parameters, kCharacterEffectTracks);
    // The base Create emptied the parameters, so a later call has to add the frame track again.
    if (modelRead_) AddFrameParameter();
}

void TCharacterEffect::AddFrameParameter() {
    // A 40-frame model gets a top of 40, the loop model 40 times kLoopModelPassCount.
    const float range = float(Model.FrameCount) * float(LoopModel ? kLoopModelPassCount : 1);
    AddTrack(Parameters, std::span(kCharacterEffectTracks).back(), range);
}

void TCharacterEffect::Start(float) { Log("MeshanimationEffect.start"); }

void TCharacterEffect::Stop() {}

void TCharacterEffect::Render(float time) {
    if (!Active) return;
    // Tracks are read in tenths of a second: 12.5 s is tick 125.
    const float T = time * 10.0f;
    auto value = [&](int index) { return Parameters.Items(index).ValueAt(T); };
    GL.glDisable(GL_BLEND);
    // OpenGL applies the last call to a vertex first: scaling, then the track's rotation about Z,
    // Y and X, then the effect's own rotation, then both moves.
    GL.glPushMatrix();
    GL.glTranslatef(Position.X, Position.Y, Position.Z);
    GL.glTranslatef(value(kXPosition), value(kYPosition), value(kZPosition));
    GL.glRotatef(Rotation.X, 1, 0, 0);
    GL.glRotatef(Rotation.Y, 0, 1, 0);
    GL.glRotatef(Rotation.Z, 0, 0, 1);
    GL.glRotatef(value(kXRotation), 1, 0, 0);
    GL.glRotatef(value(kYRotation), 0, 1, 0);
    GL.glRotatef(value(kZRotation), 0, 0, 1);
    GL.glScalef(Scale.X, Scale.Y, Scale.Z);
    GL.glScalef(0.001f, 0.001f, 0.001f);
    // The frames and fraction passed on are read after SelectFrame has run. When it returns false
    // nothing is drawn, but the matrix is still popped.
    if (Model.SelectFrame(value(kFrame), LoopModel))
        DrawModel(Model, SurfaceTextures, Model.CurrentFrame, Model.NextFrame, Model.BlendFraction, pose_);
    GL.glPopMatrix();
}
