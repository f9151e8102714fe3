/*
 * Draws a texture over the bound framebuffer; draw() uses the program unchecked, so ensure() has
 * to return true first.
 */
#include "fields/blit_pass.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool BlitPass::ensure() {
  if (program_.IsReady()) return true;
  if (compileFailed_) return false;
  if (gpu::compilePass(program_, glsl::blit_glsl)) return true;
  // Kept so that ensure() does not compile a failing shader again each frame.
  compileFailed_ = true;
  return false;
}

void BlitPass::draw(GLuint texture, const ffglex::FFGLScreenQuad& quad) {
  program_.Use();
  program_.Set("src", 0);
  gpu::bindUnits({{0, texture}});
  quad.Draw();
  gpu::unbindUnits({0});
  glUseProgram(0);
}

void BlitPass::release() {
  program_.Release();
  compileFailed_ = false;
}

}  // namespace kiln::fields
