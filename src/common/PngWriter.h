#pragma once
// The one PNG encoder of the program and its tools: 8-bit RGB, rows top down, no filter, deflated
// at zlib's level 6. Pictures written by it are byte for byte the same wherever they are made.
#include <cstdint>
#include <vector>

// The PNG file for `width` x `height` pixels of `rgb` (three bytes a pixel, the top row first).
// Empty when the sizes are not positive, do not match the pixels, or zlib fails.
std::vector<uint8_t> EncodeRgbPng(int width, int height, const std::vector<uint8_t>& rgb);
