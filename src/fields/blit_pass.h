// Upscales the scaled output into the host's framebuffer. The program is
// compiled on first use; a failed compile keeps the pass off (the picture is
// then drawn at full size) until release().
#pragma once

#include "gpu/pass_support.h"

namespace kiln::fields {

class BlitPass {
 public:
  // True when the program is (or can now be) compiled.
  bool ensure();
  bool failed() const { return compileFailed_; }
  // Draws the texture over the current framebuffer and viewport.
  void draw(GLuint texture, const ffglex::FFGLScreenQuad& quad);
  void release();

 private:
  ffglex::FFGLShader program_;
  bool compileFailed_ = false;
};

}  // namespace kiln::fields
