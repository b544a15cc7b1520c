// Builds without OpenGL ES (Windows, where no ES driver comes with the system): gl1 only.
#include "common/Exceptions.h"
#include "engine/Renderer.h"

const char* RendererChoices() { return "gl1"; }

void BindRendererToContext(void* (*)(const char*)) {
    throw TException("this build draws with --renderer gl1 only");
}

void UnbindRendererFromContext() {}
