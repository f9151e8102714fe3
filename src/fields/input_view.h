// The picture the passes of a frame read as their input.
#pragma once

#include "ffgl/gl.h"

namespace kiln::fields {

// The host's texture or the stabilised copy, with the visible part of the
// allocated texture.
struct InputView {
  GLuint texture = 0;
  float maxU = 1.0f;
  float maxV = 1.0f;
};

}  // namespace kiln::fields
