// The generated content against the scene script's table: every picture and model it names must
// be in the content folder and load with the readers the demo uses; the compiled-in meshes must
// keep the invariants the mesh effects rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "assets/TextureImage.h"
#include "effects/CharacterEffect.h"
#include "effects/meshes/MeshData.h"
#include "production/Production.h"

namespace {

// The folder is looked up at run time. Without TARVEX_CONTENT_DIR the relative path is used, so
// the tests then depend on the working directory they are started from.
std::string ContentFolder() {
    const char* folder = std::getenv("TARVEX_CONTENT_DIR");
    return folder ? folder : "content";
}

// A picture and the mask that goes with it ("" when it has none).
struct TPicturePair {
    // Mask is tested with empty() before it is used as a file name, so a picture without one is
    // only loaded and never measured.
    std::string Picture, Mask;
};

// The bitmap effects' pictures, in the scene script's table order.
std::vector<TPicturePair> TimelinePictures() {
    // The unit is the pair, not the picture: matsch_schwarz.jpg comes back with several masks, and
    // each pairing has to match in size.
    std::vector<TPicturePair> pairs = {
        {"july.jpg", "july_m.jpg"}, {"matsch_schwarz.jpg", "filter1a.jpg"}, {"black64.jpg", "radialfade.jpg"},
        {"1999.jpg", "1999_m.jpg"}, {"2000.jpg", "2000_m.jpg"}, {"2002.jpg", "2002_m.jpg"},
        {"theycomplain.jpg", "theycomplain_m.jpg"}, {"thatwedonot.jpg", "thatwedonot_m.jpg"},
        {"conform.jpg", "conform_m.jpg"}, {"but.jpg", "but_m.jpg"}, {"thats.jpg", "thats_m.jpg"},
        {"dominate.jpg", "dominate_m.jpg"}, {"matsch1a.jpg", ""}, {"matsch_schwarz.jpg", "matsch1b.jpg"},
        {"matsch_schwarz.jpg", "matsch1c.jpg"}, {"matsch_schwarz.jpg", "matsch1d.jpg"},
        {"respekt.jpg", "respekt_m.jpg"}, {"fight.jpg", "fight_m.jpg"}, {"keepalive.jpg", "keepalive_m.jpg"},
        {"youth.jpg", "youth_m.jpg"}, {"times.jpg", "times_m.jpg"}, {"scroller.jpg", "scroller_a.jpg"},
        {"tex_zeitung_1_klein.jpg", ""}, {"tex_zeitung_2_klein.jpg", ""}, {"tex_zeitung_3_klein.jpg", ""},
        {"skooltextur.jpg", ""}, {"vytextur.jpg", ""}, {"dicker.jpg", ""}, {"fahne.jpg", ""},
        {"prop_0.jpg", ""}, {"sc4_8.jpg", "sc4_8a.jpg"},
    };
    // Each greeting of the built-in production needs two files, its name with _s for the picture
    // and with _m for the mask.
    for (const std::string& name : BuiltInProduction().Greetings) pairs.push_back({name + "_s.jpg", name + "_m.jpg"});
    // The number is padded to two digits behind a fixed "00": 7 gives kaputt0007.jpg and 45 gives
    // kaputt0045.jpg. The masks end in .jpga but go through the same JPEG decoder.
    for (int n = 1; n <= 45; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        pairs.push_back({"kaputt00" + number + ".jpg", "kaputt00" + number + ".jpga"});
    }
    return pairs;
}

const std::vector<std::string> kModels = {"sc1-skool.md3", "sc1-vy.md3", "sc1-dicker.md3", "sc2-vy.md3",
                                          "skool-loop.md3", "sc4-skool.md3", "sc4-fahnedranhaengen.md3",
                                          "sc4-fahnenloop.md3"};

// The names FindMesh is asked for by both mesh loops below. Some are aliases of one mesh, such as
// sc3 and sc4, which is then simply checked twice.
const std::vector<std::string> kMeshNames = {"pklogo", "strand", "sc1_wasser", "sc1_wasser2", "zeitung1", "zeitung2",
                                             "zeitung3", "sc2", "Schuss Bunker 1", "Schuss Bunker 2", "Schuss mg",
                                             "sc3", "sc4", kJetHullMeshName, kJetPropellerMeshName};

// Loads a JPEG of the content folder with the texture loader's decoder.
bool LoadPicture(const std::string& name, TTextureImage& bitmap) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(ContentFolder() + "/" + name, size_t(64) << 20, bytes)) return false;
    return bitmap.LoadJpegFromMemory(bytes.data(), bytes.size());
}

// Mean brightness of the mask, from 0 for black to 1 for white. The picture's own pixels don't
// enter; it is loaded only to compare sizes. A failed load or a size mismatch gives -1, which lies
// below the caller's lower bound and so fails there.
double MeanAlphaAfterMask(const std::string& picture, const std::string& mask) {
    TTextureImage bitmap, maskBitmap;
    if (!LoadPicture(picture, bitmap) || !LoadPicture(mask, maskBitmap)) return -1;
    if (bitmap.Width != maskBitmap.Width || bitmap.Height != maskBitmap.Height) return -1;
    double sum = 0;
    // Widened before the multiplication, so the product is formed in size_t.
    const size_t pixels = size_t(maskBitmap.Width) * maskBitmap.Height;
    // Pixels are four bytes apart and the fourth is left out. 765 is 3 * 255, so a grey of 51, 51,
    // 51 adds 153 / 765 = 0.2.
    for (size_t i = 0; i < pixels; ++i)
        sum += (maskBitmap.Image[i * 4] + maskBitmap.Image[i * 4 + 1] + maskBitmap.Image[i * 4 + 2]) / 765.0;
    return sum / double(pixels);
}

}  // namespace

TEST(Content, EveryTimelinePictureLoadsWithAMaskOfItsOwnSize) {
    for (const TPicturePair& pair : TimelinePictures()) {
        SCOPED_TRACE(pair.Picture + " / " + pair.Mask);
        TTextureImage bitmap;
        ASSERT_TRUE(LoadPicture(pair.Picture, bitmap));
        EXPECT_GT(bitmap.Width, 0u);
        if (pair.Mask.empty()) continue;
        // A mask of another size would be refused and leave the picture opaque; an all-black or
        // all-white mask would hide it or show its black ground.
        const double alpha = MeanAlphaAfterMask(pair.Picture, pair.Mask);
        EXPECT_GT(alpha, 0.005);
        EXPECT_LT(alpha, 0.995);
    }
}

TEST(Content, EveryMeshTextureLoadsAtAPowerOfTwoSize) {
    // A set, so a texture shared by several meshes is decoded once.
    std::set<std::string> names;
    for (const std::string& meshName : kMeshNames) {
        const TMeshData* mesh = FindMesh(meshName);
        ASSERT_NE(mesh, nullptr) << meshName;
        for (int32_t i = 0; i < mesh->TextureCount; ++i) names.insert(mesh->Textures[i].FileName);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TTextureImage bitmap;
        ASSERT_TRUE(LoadPicture(name, bitmap));
        // A power of two has a single bit set, which the AND with one less clears: 256 & 255 is 0,
        // while 384 & 383 leaves 256.
        EXPECT_EQ(bitmap.Width & (bitmap.Width - 1), 0u);
        EXPECT_EQ(bitmap.Height & (bitmap.Height - 1), 0u);
    }
}

TEST(Content, EveryModelLoadsWithFramesAndTexturedTriangles) {
    for (const std::string& name : kModels) {
        SCOPED_TRACE(name);
        TMD3Model model;
        ASSERT_TRUE(model.ReadMD3(ContentFolder() + "/" + name, name));
        // Everything below looks at Surfaces[0] alone, so a second surface would go unchecked;
        // this also guards the index.
        ASSERT_EQ(model.Surfaces.size(), 1u);
        EXPECT_GE(model.FrameCount, 20);
        const TMD3Surface& surface = model.Surfaces[0];
        // There is one texture coordinate per vertex, so this count serves both as the limit for
        // triangle indices and as the stride between frames.
        const size_t vertexCount = surface.SurfaceTexCoords.size();
        ASSERT_GT(vertexCount, 0u);
        // The cast turns a negative index into a huge one, so the single upper bound refuses both
        // kinds.
        for (const TMD3Triangle& triangle : surface.Triangles)
            for (int32_t index : triangle.Indices) ASSERT_LT(size_t(index), vertexCount);
        for (const TMD3TexCoord& st : surface.SurfaceTexCoords) {
            EXPECT_GE(st.S, 0.0f);
            EXPECT_LE(st.S, 1.0f);
            EXPECT_GE(st.T, 0.0f);
            EXPECT_LE(st.T, 1.0f);
        }
        // The model is animated: some vertex moves between the first frame and a later one.
        double largestMove = 0;
        // Frames lie one after another in FrameVertices: with 100 vertices, vertex 7 of frame 3 is
        // entry 307. Each later frame is measured against frame 0, not against its predecessor.
        for (int32_t frame = 1; frame < model.FrameCount; ++frame)
            for (size_t i = 0; i < vertexCount; ++i) {
                const TMD3Vertex& a = surface.FrameVertices[i];
                const TMD3Vertex& b = surface.FrameVertices[size_t(frame) * vertexCount + i];
                // MD3 stores positions in steps of 1/64 unit, so the limit of 5 below means a move
                // of more than 320 stored steps.
                largestMove = std::max(largestMove, std::hypot(double(a.X - b.X), double(a.Y - b.Y), double(a.Z - b.Z)) / 64);
            }
        EXPECT_GT(largestMove, 5.0);
    }
}

TEST(Content, MeshesKeepTheirInvariantsWithUnitNormalsAndFacesLitFromTheirFront) {
    for (const std::string& name : kMeshNames) {
        SCOPED_TRACE(name);
        const TMeshData* mesh = FindMesh(name);
        ASSERT_NE(mesh, nullptr);
        // The jet hull is held to its own, separate texture limit; the other meshes share the
        // common one.
        const int32_t textureLimit = name == kJetHullMeshName ? 255 : kMaxMeshTextureCount;
        // Comparing with an empty list, rather than testing empty(), makes a failure print the
        // problems found.
        EXPECT_EQ(CheckMesh(*mesh, textureLimit), std::vector<std::string>{});
        for (int32_t i = 0; i < mesh->NormalCount; ++i) {
            const TVector3& n = mesh->Normals[i];
            ASSERT_NEAR(std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z), 1.0, 1e-4) << "normal " << i;
        }
        // Two-sided lighting flips the normal for faces seen from behind, so a face whose winding
        // disagrees with its corner normals is lit from the wrong side.
        int32_t insideOut = 0;
        for (int32_t f = 0; f < mesh->FaceCount; ++f) {
            const TFace& face = mesh->Faces[f];
            const TVector3& a = mesh->Vertices[face.VertexIndex[0]];
            const TVector3& b = mesh->Vertices[face.VertexIndex[1]];
            const TVector3& c = mesh->Vertices[face.VertexIndex[2]];
            const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
            // The cross product of the two edges gives the facing set by the winding: edges
            // (1,0,0) and (0,1,0) give (0,0,1). It is left unnormalised because only the sign of
            // the sum below counts.
            const double gx = uy * vz - uz * vy, gy = uz * vx - ux * vz, gz = ux * vy - uy * vx;
            double agreement = 0;
            for (int k = 0; k < 3; ++k) {
                const TVector3& n = mesh->Normals[face.NormalIndex[k]];
                agreement += gx * n.X + gy * n.Y + gz * n.Z;
            }
            // The three corners are summed, so one smooth normal leaning away doesn't condemn a
            // face. A face without area sums to 0 and isn't counted.
            if (agreement < 0) ++insideOut;
        }
        EXPECT_EQ(insideOut, 0);
    }
}

TEST(Content, MeshCountsAndMaterialsMatchWhatTheEffectsExpect) {
    for (const char* water : {"sc1_wasser", "sc1_wasser2"}) {
        const TMeshData* mesh = FindMesh(water);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->FaceCount, 512);
        EXPECT_FLOAT_EQ(mesh->Materials[0].Alpha, 0.3f);
    }
    // These compare addresses: both names must lead to the same mesh, not to equal copies.
    EXPECT_EQ(FindMesh("zeitung1"), FindMesh("zeitung3"));
    EXPECT_EQ(FindMesh("sc3"), FindMesh("sc4"));
    const TMeshData* town = FindMesh("sc4");
    ASSERT_NE(town, nullptr);
    std::set<std::pair<float, std::string>> blended;
    for (int32_t i = 0; i < town->MaterialCount; ++i) {
        const TMaterial& m = town->Materials[i];
        // A negative TextureIndex has to be ruled out before it indexes Textures. Alpha 0.999
        // still counts as blended, being below 1.
        if (m.Alpha < 1.0f && m.TextureIndex >= 0) blended.insert({m.Alpha, town->Textures[m.TextureIndex].FileName});
    }
    // The lookup compares the floats exactly, so the material must hold the very value of 0.999f,
    // not one close to it.
    EXPECT_TRUE(blended.count({0.999f, "sc4_8.jpg"}));
    EXPECT_TRUE(blended.count({0.5f, "sc4_16.jpg"}));
    EXPECT_TRUE(blended.count({0.5f, "sc4_17.jpg"}));
    for (const char* scene : {"strand", "sc2", "sc4"}) {
        const TMeshData* mesh = FindMesh(scene);
        ASSERT_NE(mesh, nullptr);
        EXPECT_GE(mesh->FaceCount, 20000) << scene;
        EXPECT_LE(mesh->FaceCount, 35000) << scene;
    }
}
