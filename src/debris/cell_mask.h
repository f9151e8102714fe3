// The screen cells of the debris composite: one RGBA32F texel for each
// kCellSize x kCellSize block of the composite's viewport, in which the cell
// pass marks the pieces that may draw in the block (piece i is bit i mod 24
// of channel i / 24), so that each pixel looks at those pieces only. The
// target follows the viewport's size; it is made lazily on the render thread
// and deleted by release().
#pragma once

#include "ffgl/ffglex.h"

namespace kiln::debris {

// Must match kCellSize of the debris programs.
inline constexpr int kCellSize = 8;

// Cells needed to cover `pixels`.
inline int cellsFor(int pixels) { return (pixels + kCellSize - 1) / kCellSize; }

class CellMask {
 public:
  // Makes the target for a viewport of w x h pixels, or keeps it when it has
  // that size already. False (nothing kept) when the size is not positive or
  // GL cannot make the target.
  bool ensure(int viewportWidth, int viewportHeight);
  const ffglex::FFGLFBO& target() const { return cells_; }
  void release();

 private:
  ffglex::FFGLFBO cells_;
};

}  // namespace kiln::debris
