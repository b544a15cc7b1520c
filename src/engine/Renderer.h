#pragma once
// The renderer choice as the command line and the console speak of it, and the tables of the ES
// renderer: once a display window has made its OpenGL ES 3.0 context, the GL and GLU tables are
// filled with our GL 1.1 over that context (engine/Gles3Binding) and the export's table with the
// context's own framebuffer and buffer objects.
//
// Thread ownership: the GUI thread binds, draws and unbinds; the tables serve one context at a time.
#include <string>

#include "engine/GLBinding.h"

// "gl1" or "gles3"; false for any other name or for one this build does not carry out.
bool ParseRendererName(const std::string& name, TRenderer& renderer);
const char* RendererName(TRenderer renderer);
// The renderers this build carries out, for usage texts: "gl1|gles3", or "gl1" where OpenGL ES is
// not built (Windows).
const char* RendererChoices();
// The option's lines for a program's usage text, in the programs' common layout.
std::string RendererUsageLines();

// Fills GL, GLU and GLExt for the selected Gles3 renderer from the current ES context, looking entry
// points up with `getProcAddress`. Raises TException with one line when the layer cannot start there.
void BindRendererToContext(void* (*getProcAddress)(const char* name));
// Empties the tables again while the context is still current (the layer frees what it made there).
void UnbindRendererFromContext();

// One console line: the renderer in use and what GL reports ("Renderer gles3: vendor Mesa, renderer
// llvmpipe (...), version OpenGL ES 3.2 Mesa 22.3.6"). Needs a current context.
std::string RendererReport();
