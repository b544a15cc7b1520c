// Builds without OpenGL ES (Windows): the renderer choice offers gl1 only, so nothing calls these.
#include "shell/GuiDrawing.h"

namespace gui_es3 {

bool Init() { return false; }
void Shutdown() {}
void NewFrame() {}
void Render(ImDrawData*) {}
void ClearFrame(int, int) {}
uint32_t CreateTexture(const uint8_t*, int, int) { return 0; }
void DeleteTexture(uint32_t) {}

}  // namespace gui_es3
