// The colours of a GIF: 256 palette entries chosen for the clip from its
// first frame, so that a dark gradient keeps its shades instead of breaking
// into blotches of a fixed colour cube. Up to 228 entries come from a median
// cut of the frame's own colours, 27 from a 3x3x3 cube for colours that only
// appear later, and entry 255 is transparent.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/core/image.h"

namespace kiln::host {

class GifPalette {
 public:
  static constexpr int kTransparent = 255;

  // From the premultiplied first frame of the clip (empty: only the cube).
  explicit GifPalette(const Image& firstFrame);

  // 256 entries of red, green, blue.
  const std::array<uint8_t, 768>& rgb() const { return rgb_; }

  // The entry for a premultiplied pixel: kTransparent for alpha below one
  // half, else the entry nearest to its straight colour (to 5 bits a
  // channel; the answers are cached).
  int index(const uint8_t* premultipliedRgba);

 private:
  std::array<uint8_t, 768> rgb_{};
  int used_ = 0;
  std::vector<int16_t> nearest_;  // by 15-bit colour; -1 until looked up
};

}  // namespace kiln::host
