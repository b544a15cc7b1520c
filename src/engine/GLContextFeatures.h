#pragma once
// What the current GL context offers beyond OpenGL 1.1, asked through both binding tables: the
// context's version and extension strings come from the 1.1 table, the entry points from the
// extension table.

// The current context offers framebuffer objects and pixel buffer objects (OpenGL 3.0 or OpenGL ES
// 3.0, or the ARB_framebuffer_object and ARB_pixel_buffer_object extensions), and every entry is
// bound.
bool ContextHasFramebufferObjects();
