#include "fields/blit_pass.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool BlitPass::ensure() {
  if (program.IsReady()) return true;
  if (compileFailed) return false;
  if (gpu::compilePass(program, glsl::blit_glsl)) return true;
  compileFailed = true;
  return false;
}

void BlitPass::draw(GLuint texture, const ffglex::FFGLScreenQuad& quad) {
  program.Use();
  program.Set("src", 0);
  gpu::bindUnits({{0, texture}});
  quad.Draw();
  gpu::unbindUnits({0});
  glUseProgram(0);
}

void BlitPass::release() {
  program.FreeGLResources();
  compileFailed = false;
}

}  // namespace kiln::fields
