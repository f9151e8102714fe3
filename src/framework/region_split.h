// The main pass in two parts: the effect's region (where the code it keeps
// under FX_LIVE_REGION can change a pixel) drawn by the whole program, the
// rest of the frame by a program compiled without that code. llvmpipe runs
// every instruction of a program on every pixel it draws, whatever the
// branches, so a word drawn over a fifth of the frame need not cost the
// other four fifths. Rectangle arithmetic only.
#pragma once

#include <array>
#include <optional>

namespace kiln::framework {

// A part of the frame in uv: 0..1 across the picture, y up.
struct FrameBox {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// Pixels x0 <= x < x1, y0 <= y < y1, counted from the bottom-left corner.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct RegionSplit {
  PixelRect region;               // for the whole program; may be empty
  std::array<PixelRect, 4> rest;  // for the program without the region code
  int restCount = 0;
};

// A frame of width x height pixels split around `box`, grown on every side
// by `reach` (in uv: how far the picture may move before it reaches the
// screen) and by two pixels more, against rounding. An empty box gives no
// region and the whole frame as the rest. Nothing (draw the frame whole)
// when the region takes the whole frame or the box is not finite.
std::optional<RegionSplit> splitAround(const FrameBox& box, float reach, int width, int height);

}  // namespace kiln::framework
