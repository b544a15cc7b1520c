#pragma once
// A vertex-animated character read from an MD3 model file (assets/Md3Model), drawn frame by frame
// as its "Frame" track selects. A damaged model loads empty and leaves the reader's line on the
// console.
//
// Main thread only: the effect is made while the demo loads and drawn by the frame loop.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/Md3Model.h"
#include "effects/Effect.h"
#include "production/ProductionTable.h"

class TTextureImage;

// Unit normals decoded from the two normal bytes, indexed [low byte][high byte].
using TNormalTable = std::array<std::array<std::array<double, 3>, 256>, 256>;
extern const TNormalTable& NormalTable;

// The blended pose of the surface being drawn, handed to OpenGL as client arrays; kept between
// frames so drawing allocates nothing once the largest surface has been seen.
struct TModelPose {
    std::vector<float> TexCoords, Normals, Positions;
};

// Sends every surface's triangles, frame a blended towards frame b by fraction, each surface with
// its texture from surfaceTextures (none bound for a surface past its end).
void DrawModel(const TMD3Model& model, const std::vector<GLuint>& surfaceTextures, int32_t frameA, int32_t frameB,
               float fraction, TModelPose& pose);

class TCharacterEffect : public TEffect {
public:
    // Reads the model through the program-wide Loader and gives every surface its own texture
    // made from textureFileName.
    TCharacterEffect(const std::string& modelFileName, const std::string& textureFileName);
    ~TCharacterEffect() override;

    // The parameters up to "Light"; "Frame" as well once the model has been read, since its
    // range comes from the model.
    void Create() override;
    void Start(float time) override;
    void Stop() override;
    void Render(float time) override;

    TMD3Model Model;
    std::vector<std::unique_ptr<TTextureImage>> Images;  // one per surface
    std::vector<GLuint> SurfaceTextures;                 // Images' texture names, one per surface
    bool LoopModel = false;

private:
    void AddFrameParameter();
    bool modelRead_ = false;
    TModelPose pose_;
};


