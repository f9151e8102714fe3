#include "fields/motion_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool MotionField::compile() { return gpu::compilePass(program_, glsl::motion_glsl); }

bool MotionField::makeTargets(int width, int height) {
  if (!field_.create(width, height, GL_RGBA16F)) return false;
  startOver();
  return true;
}

void MotionField::startOver() {
  gpu::clearTarget(field_.member(0));
  gpu::clearTarget(field_.member(1));
  warm_.restart();
  stale_ = false;
}

void MotionField::skip() { stale_ = true; }

void MotionField::run(const InputView& input, const Settings& settings,
                      const ffglex::FFGLScreenQuad& quad) {
  if (stale_) startOver();
  const ffglex::FFGLFBO& target = field_.next();
  program_.Use();
  program_.Set("inputTexture", 0);
  program_.Set("prevTex", 1);
  program_.Set("maxUV", input.maxU, input.maxV);
  program_.Set("fieldTexel", 1.0f / target.GetWidth(), 1.0f / target.GetHeight());
  program_.Set("sens", settings.sens);
  program_.Set("decay", trailDecay(settings.decay, settings.dt));
  program_.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  gpu::bindUnits({{0, input.texture}, {1, field_.latest().GetTextureID()}});
  gpu::drawInto(target, quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  field_.flip();
  warm_.ran();
}

void MotionField::release() {
  program_.Release();
  field_.release();
  stale_ = false;
}

}  // namespace kiln::fields
