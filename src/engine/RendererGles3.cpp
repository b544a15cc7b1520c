// The ES renderer's tables on systems that build it: the layer of engine/Gles3Binding fills GL,
// GLU and the export's table.
#include "engine/Gles3Binding.h"
#include "engine/Renderer.h"

const char* RendererChoices() { return "gl1|gles3"; }

void BindRendererToContext(void* (*getProcAddress)(const char* name)) {
    BindGles3(getProcAddress);
}

void UnbindRendererFromContext() {
    UnbindGles3();
}
