// Dear ImGui's OpenGL 3 back-end, compiled here from Debian's ImGui source for OpenGL ES 3.0 with
// GLSL ES 3.00 ("#version 300 es"). The library's own build carries the desktop variant of the same
// back-end under the same names, so this one is renamed into gui_es3 before it is included.
#define IMGUI_IMPL_OPENGL_ES3
#define ImGui_ImplOpenGL3_Init TarvexGuiEs3_Init
#define ImGui_ImplOpenGL3_Shutdown TarvexGuiEs3_Shutdown
#define ImGui_ImplOpenGL3_NewFrame TarvexGuiEs3_NewFrame
#define ImGui_ImplOpenGL3_RenderDrawData TarvexGuiEs3_RenderDrawData
#define ImGui_ImplOpenGL3_CreateFontsTexture TarvexGuiEs3_CreateFontsTexture
#define ImGui_ImplOpenGL3_DestroyFontsTexture TarvexGuiEs3_DestroyFontsTexture
#define ImGui_ImplOpenGL3_CreateDeviceObjects TarvexGuiEs3_CreateDeviceObjects
#define ImGui_ImplOpenGL3_DestroyDeviceObjects TarvexGuiEs3_DestroyDeviceObjects
#include TARVEX_IMGUI_OPENGL3_SOURCE

#include "shell/GuiDrawing.h"

namespace gui_es3 {

bool Init() { return TarvexGuiEs3_Init("#version 300 es"); }
void Shutdown() { TarvexGuiEs3_Shutdown(); }
void NewFrame() { TarvexGuiEs3_NewFrame(); }
void Render(ImDrawData* drawData) { TarvexGuiEs3_RenderDrawData(drawData); }

void ClearFrame(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t CreateTexture(const uint8_t* rgba, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

void DeleteTexture(uint32_t texture) {
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

}  // namespace gui_es3
