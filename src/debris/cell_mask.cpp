/*
 * Keeps one float target sized in whole cells and remade when the cell counts change: widths of
 * 1913 to 1920 pixels share 240 columns.
 */
#include "debris/cell_mask.h"

namespace kiln::debris {

bool CellMask::ensure(int viewportWidth, int viewportHeight) {
  if (viewportWidth <= 0 || viewportHeight <= 0) {
    release();
    return false;
  }
  const int w = cellsFor(viewportWidth);
  const int h = cellsFor(viewportHeight);
  if (cells_.IsValid() && cells_.GetWidth() == w && cells_.GetHeight() == h) return true;
  release();
  return cells_.Create(w, h, GL_RGBA32F);
}

void CellMask::release() { cells_.Release(); }

}  // namespace kiln::debris
