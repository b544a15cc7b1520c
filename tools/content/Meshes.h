#pragma once
// The recipes of the compiled-in meshes: which source file each becomes, the names the scene script
// finds it by, and the function that builds it.
#include <string>
#include <vector>

#include "ContentRandom.h"
#include "MeshBuilder.h"

struct TMeshContext {
    std::string FontFile;  // the logo's letters
};

struct TMeshRecipe {
    const char* FileStem;            // generated file "<stem>.cpp"
    const char* Symbol;              // the TMeshData's name
    std::vector<std::string> Names;  // names the registry lists it under
    void (*Build)(TMeshBuilder&, TContentRandom&, const TMeshContext&);
};

const std::vector<TMeshRecipe>& MeshRecipes();

void BuildStrand(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildBunkerLine(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildTownSquare(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildLogo(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildWater(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildWater2(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildNewspaper(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildShotBunker1(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildShotBunker2(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildShotGun(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildJetHull(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);
void BuildJetPropeller(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext& context);

// Where the scenery puts things that other content must match (mesh units).
inline constexpr float kStrandSeaLevel = -850.0f;
inline const TVec3 kBunker1Slit{-2600, -160, -2380};
inline const TVec3 kBunker2Slit{2600, -160, -2380};
inline const TVec3 kGunMuzzle{1200, -330, -1180};

// Smooth noise without tiling, for terrain heights; roughly -1..1.
float TerrainNoise(float x, float z, float scale, uint32_t seed);
