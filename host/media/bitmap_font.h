// A tiny 5x7 bitmap font of the host's own, for labels it draws on pictures
// (the contact sheet). Digits, the capital letters and a few signs; any
// other character is drawn as a space.
#pragma once

#include <cstdint>
#include <string>

#include "host/core/image.h"

namespace kiln::host {

inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// Width in pixels of `text` drawn at an integer `scale` (no trailing gap).
int textWidth(const std::string& text, int scale);

// Draws `text` with its top-left corner at (x, y), each font pixel a
// scale x scale block of the opaque colour; what falls outside is clipped.
void drawText(Image& image, int x, int y, const std::string& text, int scale, uint8_t red,
              uint8_t green, uint8_t blue);

}  // namespace kiln::host
