/*
 * Turns the renderer choice into text and back: names for the command line, its usage lines, and a
 * report on the context in use.
 */
#include "engine/Renderer.h"

namespace {

// Works before the GL entries are bound, and glGetString itself gives null without a current
// context; both cases read as "(none)".
std::string GLText(GLenum name) {
    const GLubyte* text = GL.glGetString ? GL.glGetString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "(none)";
}

}  // namespace

const char* RendererName(TRenderer renderer) {
    return renderer == TRenderer::Gles3 ? "gles3" : "gl1";
}

// A name that is unknown, or gles3 in a build whose choices lack it, returns false and leaves
// renderer untouched.
bool ParseRendererName(const std::string& name, TRenderer& renderer) {
    if (name == "gl1") {
        renderer = TRenderer::Gl1;
        return true;
    }
    if (name == "gles3" && std::string(RendererChoices()).find("gles3") != std::string::npos) {
        renderer = TRenderer::Gles3;
        return true;
    }
    return false;
}

std::string RendererUsageLines() {
    std::string lines = "  --renderer NAME     gl1: the system's OpenGL 1.1 (the default)\n";
    if (std::string(RendererChoices()).find("gles3") != std::string::npos)
        lines += "                      gles3: our GL 1.1 over an OpenGL ES 3.0 context\n";
    else
        lines += "                      (this build has no gles3: it draws with the system's OpenGL only)\n";
    return lines;
}

std::string RendererReport() {
    return std::string("Renderer ") + RendererName(SelectedRenderer()) + ": vendor " + GLText(GL_VENDOR) +
           ", renderer " + GLText(GL_RENDERER) + ", version " + GLText(GL_VERSION);
}
