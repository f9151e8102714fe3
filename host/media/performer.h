// A built-in animated stand-in for a camera picture: a flat-coloured figure
// on a transparent background whose arms and legs swing and whose body sways
// from side to side, so that masks, motion and inertia have something to
// follow. Pure CPU and deterministic: the same arguments give the same bytes.
#pragma once

#include "host/core/image.h"

namespace kiln::host {

// Premultiplied RGBA8, rows top first. Alpha is 1 inside the figure and 0
// outside, with a one-pixel antialiased edge. The figure is sized by the
// height; at time 0 it stands upright in the middle with its torso centred on
// (width / 2, 0.45 * height).
Image renderPerformer(int width, int height, double timeSeconds);

}  // namespace kiln::host
