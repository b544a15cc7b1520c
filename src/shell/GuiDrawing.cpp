/*
 * Forwards the GUI library's start, stop, frame and draw calls to one of two OpenGL back-ends,
 * asking the selected renderer anew in each function. One branch goes to gui_es3, the other to
 * ImGui's OpenGL 2 back-end or to calls through the GL table. No choice is stored here, so a
 * back-end has to be shut down under the same renderer it was started with.
 */
#include "shell/GuiDrawing.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include "engine/GLBinding.h"

namespace {

bool OnEs3() { return SelectedRenderer() == TRenderer::Gles3; }

}  // namespace

bool GuiDrawingInit() { return OnEs3() ? gui_es3::Init() : ImGui_ImplOpenGL2_Init(); }

void GuiDrawingShutdown() {
    if (OnEs3())
        gui_es3::Shutdown();
    else
        ImGui_ImplOpenGL2_Shutdown();
}

void GuiDrawingNewFrame() {
    if (OnEs3())
        gui_es3::NewFrame();
    else
        ImGui_ImplOpenGL2_NewFrame();
}

void GuiDrawingRender(ImDrawData* drawData) {
    if (OnEs3())
        gui_es3::Render(drawData);
    else
        ImGui_ImplOpenGL2_RenderDrawData(drawData);
}

void GuiClearFrame(int width, int height) {
    if (OnEs3()) return gui_es3::ClearFrame(width, height);
    GL.glViewport(0, 0, width, height);
    GL.glClearColor(0, 0, 0, 1);
    GL.glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t GuiCreateTexture(const uint8_t* rgba, int width, int height) {
    if (OnEs3()) return gui_es3::CreateTexture(rgba, width, height);
    GLuint texture = 0;
    GL.glGenTextures(1, &texture);
    GL.glBindTexture(GL_TEXTURE_2D, texture);
    // With only level 0 uploaded, GL's default minification filter, which expects mipmaps, would
    // leave the texture incomplete.
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

void GuiDeleteTexture(uint32_t texture) {
    if (OnEs3()) return gui_es3::DeleteTexture(texture);
    GLuint name = texture;
    GL.glDeleteTextures(1, &name);
}
