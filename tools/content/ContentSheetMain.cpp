// contentsheet: renders the generated content into review pictures, so its look can be judged
// without running the demo.
//
//   contentsheet CONTENT_DIR OUTPUT_DIR
//
// CONTENT_DIR is the folder contentgen filled (the asset loader reads it in folder mode). Written:
//   mesh-<name>.png   every compiled-in mesh, four views (the scenes from eye height)
//   model-<name>.png  every MD3 model: a turntable of four views, then four frames of its cycle
//   plates.png        the text plates and greetings over a checker, through their masks
//
// Runs on whatever SDL video driver is set; SDL_VIDEODRIVER=offscreen needs no display.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Characters.h"
#include "ContentNames.h"
#include "Picture.h"
#include "SheetViews.h"
#include "ToolCommandLine.h"
#include "assets/Loader.h"
#include "assets/TextureImage.h"
#include "effects/CharacterEffect.h"
#include "effects/meshes/MeshData.h"
#include "effects/SceneryEffect.h"
#include "production/Production.h"
#include "engine/GLBinding.h"
#include "engine/OffscreenDisplay.h"

namespace {

constexpr int kWindowSide = 512;
constexpr TColour kBackground{0.16f, 0.17f, 0.2f};
// The direction the light comes from, in world coordinates: high and from the front left.
constexpr float kLightDirection[4] = {-0.45f, 0.8f, 0.4f, 0.0f};

// Clears a width x height view in the window's corner and sets a perspective of the demo's field
// of view; the caller loads the modelview matrix.
void BeginView(int width, int height, double nearPlane, double farPlane) {
    GL.glViewport(0, 0, width, height);
    GL.glMatrixMode(GL_PROJECTION);
    GL.glLoadIdentity();
    GLU.gluPerspective(45.0, double(width) / double(height), nearPlane, farPlane);
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
    GL.glClearColor(kBackground.R, kBackground.G, kBackground.B, 1);
    GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Copies the view just drawn into the sheet at (left, top).
void ReadView(TPicture& sheet, int left, int top, int width, int height) {
    GL.glFinish();
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // GL rows run bottom up, the picture's top down.
            const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            sheet.At(left + x, top + y) = {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f};
        }
}

void LookAt(const TViewPose& pose) {
    GLU.gluLookAt(pose.Eye.X, pose.Eye.Y, pose.Eye.Z, pose.Target.X, pose.Target.Y, pose.Target.Z, 0, 1, 0);
}

// The lighting the scenes draw with; TSceneryEffect::Start sets the rest of the state.
void PlaceLight() { GL.glLightfv(GL_LIGHT0, GL_POSITION, kLightDirection); }

std::string FileSafe(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return name;
}

bool IsSkyTexture(const char* fileName) {
    const auto inTable = [&](const auto& names) {
        for (const TTextureName& name : names)
            if (name.Surface == TSurface::Sky && std::strcmp(name.FileName, fileName) == 0) return true;
        return false;
    };
    return inTable(kStrandTextures) || inTable(kBunkerTextures) || inTable(kTownTextures);
}

// The mesh's triangles in world units, the sky dome left out (it only hides the bounds).
std::vector<TWorldTriangle> WorldTriangles(const TMeshData& mesh) {
    std::vector<bool> skyMaterial(size_t(std::max(mesh.MaterialCount, 0)), false);
    for (int m = 0; m < mesh.MaterialCount; ++m) {
        const int texture = mesh.Materials[m].TextureIndex;
        skyMaterial[size_t(m)] = texture >= 0 && texture < mesh.TextureCount && IsSkyTexture(mesh.Textures[texture].FileName);
    }
    std::vector<TWorldTriangle> triangles;
    int32_t face = 0;
    for (int32_t g = 0; g < mesh.GroupCount; ++g) {
        const bool sky = skyMaterial[size_t(mesh.Groups[g].MaterialIndex)];
        for (int32_t k = 0; k < mesh.Groups[g].Count && face < mesh.FaceCount; ++k, ++face) {
            if (sky) continue;
            TWorldTriangle t;
            for (int c = 0; c < 3; ++c) {
                const TVector3& v = mesh.Vertices[mesh.Faces[face].VertexIndex[c]];
                t.Corner[c] = TVec3{v.X, v.Y, v.Z} * kMeshUnitScale;
            }
            triangles.push_back(t);
        }
    }
    return triangles;
}

// The beach's figures are drawn at their model size, the other scenes' at twice that and more, so
// a viewer's eye stands lower on the beach.
float EyeHeight(const std::string& meshName) { return meshName == "strand" ? 0.16f : 0.35f; }

bool RenderMesh(const std::string& name, const TMeshData& source, const std::string& outputFolder) {
    const std::vector<TWorldTriangle> triangles = WorldTriangles(source);
    const TBounds bounds = BoundsOf(triangles);
    const bool scene = IsScene(bounds);
    const std::vector<TViewPose> poses = scene ? SceneViews(triangles, bounds, EyeHeight(name)) : TurntableViews(bounds, 20.0f);
    const int width = kWindowSide, height = scene ? 300 : kWindowSide;

    TSceneryEffect effect;
    effect.Mesh = source;
    effect.Build();
    effect.Start(0);
    const float reach = std::max(bounds.Radius() * 4.0f, 1.0f);
    TPicture sheet(width * 2, height * 2, kBackground);
    for (size_t v = 0; v < poses.size() && v < 4; ++v) {
        BeginView(width, height, scene ? 0.01 : reach * 0.002, scene ? 40.0 : reach);
        LookAt(poses[v]);
        PlaceLight();
        GL.glColor4f(1, 1, 1, 1);
        GL.glPushMatrix();
        GL.glScalef(kMeshUnitScale, kMeshUnitScale, kMeshUnitScale);
        GL.glCallList(effect.CallList);
        GL.glPopMatrix();
        ReadView(sheet, int(v % 2) * width, int(v / 2) * height, width, height);
    }
    const std::string file = outputFolder + "/mesh-" + FileSafe(name) + ".png";
    if (!sheet.SavePng(file)) {
        std::fprintf(stderr, "contentsheet: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

struct TModelEntry {
    const char* ModelFile;
    const char* TextureFile;
};
// The models with the texture each is drawn with in the demo.
constexpr TModelEntry kModels[] = {
    {"sc1-skool.md3", "skooltextur.jpg"},
    {"sc1-vy.md3", "vytextur.jpg"},
    {"sc1-dicker.md3", "dicker.jpg"},
    {"sc2-vy.md3", "vytextur.jpg"},
    {"skool-loop.md3", "skooltextur.jpg"},
    {"sc4-skool.md3", "skooltextur.jpg"},
    {"sc4-fahnedranhaengen.md3", "fahne.jpg"},
    {"sc4-fahnenloop.md3", "fahne.jpg"},
};

// Bounds of the model over all its frames, in the model's own units turned upright (z up in the
// file becomes y up, as the demo turns it).
TBounds ModelBounds(const TMD3Model& model) {
    std::vector<TWorldTriangle> points;
    for (const TMD3Surface& surface : model.Surfaces)
        for (const TMD3Vertex& v : surface.FrameVertices) {
            const TVec3 p{float(v.X) * kMd3PositionScale, float(v.Z) * kMd3PositionScale, -float(v.Y) * kMd3PositionScale};
            points.push_back({{p, p, p}});
        }
    return BoundsOf(points);
}

bool RenderModel(const TModelEntry& entry, const std::string& outputFolder) {
    TCharacterEffect effect(entry.ModelFile, entry.TextureFile);
    TMD3Model& model = effect.Model;
    if (model.FrameCount <= 0) {
        std::fprintf(stderr, "contentsheet: %s has no frames to draw\n", entry.ModelFile);
        return false;
    }
    const TBounds bounds = ModelBounds(model);
    const std::vector<TViewPose> turntable = TurntableViews(bounds, 12.0f);
    const int side = 256;
    TPicture sheet(side * 4, side * 2, kBackground);
    const float reach = std::max(bounds.Radius() * 4.0f, 1.0f);
    GL.glEnable(GL_DEPTH_TEST);
    GL.glDepthFunc(GL_LESS);
    GL.glDisable(GL_BLEND);
    GL.glDisable(GL_FOG);
    GL.glEnable(GL_TEXTURE_2D);
    GL.glEnable(GL_LIGHTING);
    GL.glEnable(GL_LIGHT0);
    GL.glEnable(GL_COLOR_MATERIAL);
    GL.glEnable(GL_NORMALIZE);
    GL.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    GL.glColor4f(1, 1, 1, 1);
    TModelPose modelPose;
    const auto draw = [&](const TViewPose& pose, int frame, int left, int top) {
        BeginView(side, side, reach * 0.002, reach);
        LookAt(pose);
        PlaceLight();
        GL.glPushMatrix();
        GL.glRotatef(-90, 1, 0, 0);
        DrawModel(model, effect.SurfaceTextures, frame, frame, 0, modelPose);
        GL.glPopMatrix();
        ReadView(sheet, left, top, side, side);
    };
    // Top row: four sides of the frame the cycle passes a quarter in; bottom row: four frames of
    // the cycle from the front three-quarter view, 3/16 of a cycle apart so that motions repeating
    // two or four times a cycle still show four different phases.
    const int quarter = model.FrameCount / 4;
    for (int v = 0; v < 4 && v < int(turntable.size()); ++v) draw(turntable[size_t(v)], quarter, v * side, 0);
    for (int k = 0; k < 4; ++k) {
        const int frame = std::min(model.FrameCount - 1, k * model.FrameCount * 3 / 16 + (effect.LoopModel ? 1 : 0));
        draw(turntable[0], frame, k * side, side);
    }
    std::string stem = entry.ModelFile;
    stem = stem.substr(0, stem.find_last_of('.'));
    const std::string file = outputFolder + "/model-" + FileSafe(stem) + ".png";
    if (!sheet.SavePng(file)) {
        std::fprintf(stderr, "contentsheet: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

// One cell of the plate sheet: the picture through its mask over a checker, as the overlay blends
// it, scaled down to the cell. The picture has been turned the way the overlay turns it before
// upload, so the cell shows what the screen shows.
void CompositeCell(TPicture& sheet, int left, int top, int cell, const TTextureImage& picture) {
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            TColour out = light ? TColour{0.32f, 0.32f, 0.36f} : TColour{0.22f, 0.22f, 0.25f};
            if (picture.Image && picture.Width > 0 && picture.Height > 0) {
                const uint32_t px = std::min(picture.Width - 1, uint32_t(uint64_t(x) * picture.Width / uint32_t(cell)));
                // Rows are in GL order once loaded as the overlay loads them: the first is the bottom.
                const uint32_t py = picture.Height - 1 -
                                    std::min(picture.Height - 1, uint32_t(uint64_t(y) * picture.Height / uint32_t(cell)));
                const uint8_t* p = picture.Image + (size_t(py) * picture.Width + px) * 4;
                const float alpha = float(p[3]) / 255.0f;
                out = Mix(out, {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f}, alpha);
            }
            sheet.At(left + x, top + y) = out;
        }
}

bool RenderPlates(const std::string& outputFolder) {
    std::vector<std::pair<std::string, std::string>> pairs;  // picture, mask
    for (const TTextPlateName& plate : kTextPlates)
        pairs.push_back({std::string(plate.Stem) + ".jpg", std::string(plate.Stem) + "_m.jpg"});
    for (const std::string& name : BuiltInProduction().Greetings) pairs.push_back({name + "_s.jpg", name + "_m.jpg"});
    constexpr int kCell = 128, kColumns = 8;
    const int rows = int((pairs.size() + kColumns - 1) / kColumns);
    TPicture sheet(kCell * kColumns, kCell * rows, kBackground);
    for (size_t i = 0; i < pairs.size(); ++i) {
        TTextureImage picture(pairs[i].first);
        picture.LoadAlphaMask(pairs[i].second);
        picture.MirrorHorizontal();
        picture.FlipVertical();
        CompositeCell(sheet, int(i % kColumns) * kCell, int(i / kColumns) * kCell, kCell, picture);
    }
    const std::string file = outputFolder + "/plates.png";
    if (!sheet.SavePng(file)) {
        std::fprintf(stderr, "contentsheet: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

constexpr const char* kUsage =
    "usage: contentsheet CONTENT_DIR OUTPUT_DIR\n"
    "Renders every compiled-in mesh, every MD3 model and the text plates into PNG pictures.\n";

int RenderSheets(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 2) throw TUsageError("needs the content folder and the output folder");
    std::string contentFolder = arguments.Positional()[0];
    const std::string outputFolder = arguments.Positional()[1];
    if (std::error_code error; !std::filesystem::is_directory(contentFolder, error))
        throw TInputError(contentFolder + ": no such folder");
    // The output folder is made when missing, as capture -o does.
    if (std::error_code error; !std::filesystem::is_directory(outputFolder, error)) {
        std::filesystem::create_directories(outputFolder, error);
        if (error) throw TInputError(outputFolder + ": cannot make the folder (" + error.message() + ")");
    }
    if (contentFolder.back() != '/') contentFolder += '/';

    // The offscreen window and its context, for as long as the tool runs.
    TOffscreenDisplay context("ContentSheet", kWindowSide, kWindowSide);
    if (!context.Ready()) throw TInputError("no OpenGL context (try SDL_VIDEODRIVER=offscreen)");
    Loader = std::make_unique<TLoader>(TAssetSource::Folder(contentFolder));
    bool ok = true;
    std::vector<const TMeshData*> drawn;
    for (const auto& [name, mesh] : RegisteredMeshes()) {
        // Several names may share one mesh; it is drawn once, under its first name.
        if (std::find(drawn.begin(), drawn.end(), mesh) != drawn.end()) continue;
        drawn.push_back(mesh);
        ok = RenderMesh(name, *mesh, outputFolder) && ok;
    }
    for (const TModelEntry& entry : kModels) ok = RenderModel(entry, outputFolder) && ok;
    ok = RenderPlates(outputFolder) && ok;
    Loader.reset();
    return ok ? kExitOk : kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"contentsheet", kUsage, {}}, argc, argv, RenderSheets);
}
