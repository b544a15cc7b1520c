#pragma once
// The smallest mesh an effect draws: one triangle in one group with one opaque material, either
// untextured or with one named texture.
#include "effects/meshes/MeshFixtures.h"

// Without a texture name the material has none (index -1); with one, texture 0 is that file. The
// mesh keeps the pointer, so the name must outlive it.
inline TTestMesh OneTriangleMesh(const char* textureName = nullptr) {
    TTestMesh mesh;
    mesh.AddTriangles(1);
    mesh.Materials = {TTestMesh::Material(1, textureName ? 0 : -1)};
    if (textureName) mesh.Textures = {{textureName, 0}};
    mesh.Groups = {{0, 1}};
    return mesh;
}
