// Fuzz entry point for the MD3 model reader: any bytes must load or be refused cleanly, and a
// model that loads must draw its frames without reading outside its vertices.
#include <cstddef>
#include <cstdint>

#include "effects/CharacterEffect.h"
#include "engine/GLBinding.h"

namespace {
void Ignore3f(GLfloat, GLfloat, GLfloat) {}
void Ignore3d(GLdouble, GLdouble, GLdouble) {}
void Ignore2f(GLfloat, GLfloat) {}
void IgnoreEnum(GLenum) {}
void IgnoreVoid() {}
void IgnoreBind(GLenum, GLuint) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Drawing goes to no-op tables so the walk over the vertices runs without a context.
    GL.glVertex3f = Ignore3f;
    GL.glNormal3d = Ignore3d;
    GL.glTexCoord2f = Ignore2f;
    GL.glBegin = IgnoreEnum;
    GL.glEnd = IgnoreVoid;
    GL.glBindTexture = IgnoreBind;
    TMD3Model model;
    if (model.ReadMD3FromMemory(data, size, "fuzz.md3")) {
        for (float frame : {0.0f, 1.0f, 1e9f}) {
            if (model.SelectFrame(frame, frame == 1.0f)) model.DrawModel(model.CurrentFrame, model.NextFrame, 0.5f);
        }
    }
    return 0;
}
