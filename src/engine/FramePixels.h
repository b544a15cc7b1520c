#pragma once
// Reading back a drawn picture: the stills of capture and the edit mode's `frame` command take the
// finished frame the same way, before the overlay and the swap.
#include <cstdint>
#include <vector>

// The pixels of the rectangle (x, y, width, height) of the current read buffer as RGB, three bytes
// a pixel, the top row first (OpenGL's rows run bottom up). Empty for an empty rectangle.
std::vector<uint8_t> ReadFramePixels(int x, int y, int width, int height);
