#pragma once
// The second way to fill the GL and GLU binding tables: the layer that carries out the OpenGL 1.1
// and GLU subset the program calls on an OpenGL ES 3.0 context, with GLSL ES 3.00 shaders standing
// for the fixed pipeline. The effects keep making their GL 1.1 calls; the layer gives them their
// GL 1.1 meaning. The framebuffer and buffer objects of the extension table are filled as well.
//
// Thread ownership: the layer serves the context current on the thread that bound it; that thread
// makes every call.
#include <string>
#include <vector>

// Fills GL, GLU and GLExt with the layer's entry points, which carry out the GL 1.1 subset on the
// OpenGL ES 3.0 context current on this thread. getProcAddress looks up ES 3 entry points
// (SDL_GL_GetProcAddress). Throws TException with one line on failure (the context is not ES 3.0,
// a shader does not compile: its log). Every other table entry is a stand-in that reports one line
// naming the entry point on the console, once per entry point, and does nothing else.
void BindGles3(void* (*getProcAddress)(const char* name));
// Releases the layer's objects (while the context is still current) and empties the tables.
void UnbindGles3();
// True while the tables are filled by the layer.
bool Gles3Bound();

// The GL 1.1 / GLU / extension entry points the layer carries out (its contract), by name.
const std::vector<std::string>& Gles3EntryPoints();
