#include "fields/mask_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool MaskField::compileMask() { return gpu::compilePass(maskProgram_, glsl::mask_glsl); }
bool MaskField::compileBlur() {
  return gpu::compilePass(blurProgram_, glsl::blur_glsl) &&
         gpu::compilePass(narrowBlurProgram_, glsl::blur_glsl, "#define BLUR_NARROW_ONLY 1\n") &&
         gpu::compilePass(easedBlurProgram_, glsl::blur_glsl, "#define BLUR_EASED 1\n") &&
         gpu::compilePass(easedNarrowBlurProgram_, glsl::blur_glsl,
                          "#define BLUR_NARROW_ONLY 1\n#define BLUR_EASED 1\n");
}

bool MaskField::programsReady() const {
  return maskProgram_.IsReady() && blurProgram_.IsReady() && narrowBlurProgram_.IsReady() &&
         easedBlurProgram_.IsReady() && easedNarrowBlurProgram_.IsReady();
}

bool MaskField::makeTargets(int width, int height) {
  work_.Release();
  temp_.Release();
  field_.release();
  // Zeroed before the allocations so that a failure does not leave the old grid size behind.
  grid_ = {};
  // New targets hold no wide copy, so the next wide run has to count as fresh.
  wideLast_ = false;
  if (!work_.Create(width, height, GL_RGBA16F) || !temp_.Create(width, height, GL_RGBA16F) ||
      !field_.create(width, height, GL_RGBA16F)) {
    work_.Release();
    temp_.Release();
    return false;
  }
  // The pair is not cleared: nothing reads it before the warm-up has run out.
  grid_ = {width, height};
  warm_.restart();
  return true;
}

bool MaskField::targetsExist() const {
  return work_.IsValid() && temp_.IsValid() && field_.exists();
}

void MaskField::run(const InputView& input, const Settings& settings,
                    const ffglex::FFGLScreenQuad& quad) {
  runMask(input, settings, quad);
  ffglex::FFGLShader& blur = settings.wide ? blurProgram_ : narrowBlurProgram_;
  runBlur(blur, work_, temp_, 1.0f / grid_.width, 0.0f, 0, quad);
  runEasedBlur(settings, quad);
  wideLast_ = settings.wide;
}

void MaskField::runMask(const InputView& input, const Settings& settings,
                        const ffglex::FFGLScreenQuad& quad) {
  maskProgram_.Use();
  maskProgram_.Set("inputTexture", 0);
  maskProgram_.Set("maxUV", input.maxU, input.maxV);
  maskProgram_.Set("fieldTexel", 1.0f / grid_.width, 1.0f / grid_.height);
  maskProgram_.Set("maskMode", static_cast<float>(settings.mode));
  maskProgram_.Set("lumaKey", settings.lumaKey);
  gpu::bindUnits({{0, input.texture}});
  gpu::drawInto(work_, quad);
  gpu::unbindUnits({0});
  glUseProgram(0);
}

void MaskField::runBlur(ffglex::FFGLShader& program, const ffglex::FFGLFBO& from,
                        const ffglex::FFGLFBO& to, float dx, float dy, int passIndex,
                        const ffglex::FFGLScreenQuad& quad) {
  program.Use();
  program.Set("src", 0);
  program.Set("dir", dx, dy);
  program.Set("passIndex", passIndex);
  gpu::bindUnits({{0, from.GetTextureID()}});
  gpu::drawInto(to, quad);
  gpu::unbindUnits({0});
  glUseProgram(0);
}

// The second blur run, eased into the pair over the previous field.
void MaskField::runEasedBlur(const Settings& settings, const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& program = settings.wide ? easedBlurProgram_ : easedNarrowBlurProgram_;
  program.Use();
  program.Set("src", 0);
  program.Set("dir", 0.0f, 1.0f / grid_.height);
  program.Set("passIndex", 1);
  program.Set("prevTex", 1);
  program.Set("amin", edgeEaseRate(settings.edgeSmooth, settings.dt));
  program.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  program.Set("freshWide", settings.wide && !wideLast_ ? 1.0f : 0.0f);
  gpu::bindUnits({{0, temp_.GetTextureID()}, {1, field_.latest().GetTextureID()}});
  gpu::drawInto(field_.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  field_.flip();
  warm_.ran();
}

void MaskField::release() {
  maskProgram_.Release();
  blurProgram_.Release();
  narrowBlurProgram_.Release();
  easedBlurProgram_.Release();
  easedNarrowBlurProgram_.Release();
  work_.Release();
  temp_.Release();
  field_.release();
  grid_ = {};
  wideLast_ = false;
}

}  // namespace kiln::fields
