// Fuzz entry point for the MD3 model reader: any bytes must load or be refused cleanly, and a
// model that loads must draw its frames without reading outside its vertices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/CharacterEffect.h"
#include "engine/GLBinding.h"

namespace {
void IgnoreEnum(GLenum) {}
void IgnoreBind(GLenum, GLuint) {}

// The arrays the model hands over; the draw below reads every element the indices name, so a
// sanitizer build catches an index past the blended vertices.
const GLfloat* gTexCoords = nullptr;
const GLfloat* gNormals = nullptr;
const GLfloat* gVertices = nullptr;
void TexCoordPointer(GLint, GLenum, GLsizei, const void* pointer) { gTexCoords = static_cast<const GLfloat*>(pointer); }
void NormalPointer(GLenum, GLsizei, const void* pointer) { gNormals = static_cast<const GLfloat*>(pointer); }
void VertexPointer(GLint, GLenum, GLsizei, const void* pointer) { gVertices = static_cast<const GLfloat*>(pointer); }
void DrawElements(GLenum, GLsizei count, GLenum, const void* indices) {
    volatile GLfloat sum = 0;
    for (GLsizei i = 0; i < count; ++i) {
        const size_t index = static_cast<const GLuint*>(indices)[i];
        sum = sum + gTexCoords[index * 2 + 1] + gNormals[index * 3 + 2] + gVertices[index * 3 + 2];
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Drawing goes to no-op tables so the walk over the vertices runs without a context.
    GL.glEnableClientState = IgnoreEnum;
    GL.glDisableClientState = IgnoreEnum;
    GL.glTexCoordPointer = TexCoordPointer;
    GL.glNormalPointer = NormalPointer;
    GL.glVertexPointer = VertexPointer;
    GL.glDrawElements = DrawElements;
    GL.glBindTexture = IgnoreBind;
    TMD3Model model;
    if (model.ReadMD3FromMemory(data, size, "fuzz.md3")) {
        const std::vector<GLuint> textures(model.Surfaces.size(), 1);
        TModelPose pose;
        for (float frame : {0.0f, 1.0f, 1e9f}) {
            if (model.SelectFrame(frame, frame == 1.0f))
                DrawModel(model, textures, model.CurrentFrame, model.NextFrame, 0.5f, pose);
        }
    }
    return 0;
}
