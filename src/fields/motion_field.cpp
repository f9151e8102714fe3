#include "fields/motion_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool MotionField::compile() { return gpu::compilePass(program, glsl::motion_glsl); }

bool MotionField::makeTargets(int width, int height) {
  if (!field.create(width, height, GL_RGBA16F)) return false;
  gpu::clearTarget(field.member(0));
  gpu::clearTarget(field.member(1));
  warm.restart();
  return true;
}

void MotionField::run(const InputView& input, const Settings& settings,
                      const ffglex::FFGLScreenQuad& quad) {
  const ffglex::FFGLFBO& target = field.next();
  program.Use();
  program.Set("inputTexture", 0);
  program.Set("prevTex", 1);
  program.Set("maxUV", input.maxU, input.maxV);
  program.Set("fieldTexel", 1.0f / target.GetWidth(), 1.0f / target.GetHeight());
  program.Set("sens", settings.sens);
  program.Set("decay", trailDecay(settings.decay, settings.dt));
  program.Set("warm", warm.warm() ? 1.0f : 0.0f);
  gpu::bindUnits({{0, input.texture}, {1, field.latest().GetTextureID()}});
  gpu::drawInto(target, quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  field.flip();
  warm.ran();
}

void MotionField::release() {
  program.FreeGLResources();
  field.release();
}

}  // namespace kiln::fields
