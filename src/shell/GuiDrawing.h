#pragma once
// The drawing side of the GUI library (the setup dialog and the edit overlay) for the selected
// renderer: its OpenGL 2 back-end over the system's GL 1.1, or its OpenGL 3 back-end with GLSL ES
// 3.00 on the ES context.
//
// The dialog also clears its frame and makes its picture texture through here. Under the ES
// renderer that keeps the dialog's context off the GL tables altogether: the tables serve the demo
// window's context, and the progress thread draws the dialog while the GUI thread loads through
// them.
#include <cstdint>

struct ImDrawData;

// For the GUI context that is current, on the GL context that is current. Init is false when the
// back-end could not start (its reason is on standard error, where the GUI library writes it).
bool GuiDrawingInit();
void GuiDrawingShutdown();
void GuiDrawingNewFrame();
void GuiDrawingRender(ImDrawData* drawData);

// Sets the viewport to the whole drawable and clears it to black.
void GuiClearFrame(int width, int height);
// An RGBA texture with linear filtering, for ImGui::Image; 0 without a context.
uint32_t GuiCreateTexture(const uint8_t* rgba, int width, int height);
void GuiDeleteTexture(uint32_t texture);

// The OpenGL 3 back-end on OpenGL ES 3.0 (GuiDrawingEs3.cpp; absent where ES is not built).
namespace gui_es3 {
bool Init();
void Shutdown();
void NewFrame();
void Render(ImDrawData* drawData);
void ClearFrame(int width, int height);
uint32_t CreateTexture(const uint8_t* rgba, int width, int height);
void DeleteTexture(uint32_t texture);
}  // namespace gui_es3
