#include "fields/mask_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool MaskField::compileMask() { return gpu::compilePass(maskProgram_, glsl::mask_glsl); }
bool MaskField::compileBlur() { return gpu::compilePass(blurProgram_, glsl::blur_glsl); }
bool MaskField::compileSmoothing() {
  return gpu::compilePass(smoothProgram_, glsl::mask_smooth_glsl);
}

bool MaskField::programsReady() const {
  return maskProgram_.IsReady() && blurProgram_.IsReady() && smoothProgram_.IsReady();
}

bool MaskField::makeTargets(int width, int height) {
  work_.Release();
  temp_.Release();
  field_.release();
  grid_ = {};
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
  runBlur(work_, temp_, 1.0f / grid_.width, 0.0f, 0, quad);
  runBlur(temp_, work_, 0.0f, 1.0f / grid_.height, 1, quad);
  runSmoothing(settings, quad);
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

void MaskField::runBlur(const ffglex::FFGLFBO& from, const ffglex::FFGLFBO& to, float dx, float dy,
                        int passIndex, const ffglex::FFGLScreenQuad& quad) {
  blurProgram_.Use();
  blurProgram_.Set("src", 0);
  blurProgram_.Set("dir", dx, dy);
  blurProgram_.Set("passIndex", passIndex);
  gpu::bindUnits({{0, from.GetTextureID()}});
  gpu::drawInto(to, quad);
  gpu::unbindUnits({0});
  glUseProgram(0);
}

void MaskField::runSmoothing(const Settings& settings, const ffglex::FFGLScreenQuad& quad) {
  smoothProgram_.Use();
  smoothProgram_.Set("curTex", 0);
  smoothProgram_.Set("prevTex", 1);
  smoothProgram_.Set("amin", edgeEaseRate(settings.edgeSmooth, settings.dt));
  smoothProgram_.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  gpu::bindUnits({{0, work_.GetTextureID()}, {1, field_.latest().GetTextureID()}});
  gpu::drawInto(field_.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  field_.flip();
  warm_.ran();
}

void MaskField::release() {
  maskProgram_.Release();
  blurProgram_.Release();
  smoothProgram_.Release();
  work_.Release();
  temp_.Release();
  field_.release();
  grid_ = {};
}

}  // namespace kiln::fields
