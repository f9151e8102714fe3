#include "fields/mask_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool MaskField::compileMask() { return gpu::compilePass(maskProgram, glsl::mask_glsl); }
bool MaskField::compileBlur() { return gpu::compilePass(blurProgram, glsl::blur_glsl); }
bool MaskField::compileSmoothing() {
  return gpu::compilePass(smoothProgram, glsl::mask_smooth_glsl);
}

bool MaskField::programsReady() const {
  return maskProgram.IsReady() && blurProgram.IsReady() && smoothProgram.IsReady();
}

bool MaskField::makeTargets(int width, int height) {
  work.Release();
  temp.Release();
  field.release();
  grid = {};
  if (!work.Create(width, height, GL_RGBA16F) || !temp.Create(width, height, GL_RGBA16F) ||
      !field.create(width, height, GL_RGBA16F)) {
    work.Release();
    temp.Release();
    return false;
  }
  // The pair is not cleared: nothing reads it before the warm-up has run out.
  grid = {width, height};
  warm.restart();
  return true;
}

bool MaskField::targetsExist() const { return work.IsValid() && temp.IsValid() && field.exists(); }

void MaskField::run(const InputView& input, const Settings& settings,
                    const ffglex::FFGLScreenQuad& quad) {
  runMask(input, settings, quad);
  runBlur(work, temp, 1.0f / grid.width, 0.0f, 0, quad);
  runBlur(temp, work, 0.0f, 1.0f / grid.height, 1, quad);
  runSmoothing(settings, quad);
}

void MaskField::runMask(const InputView& input, const Settings& settings,
                        const ffglex::FFGLScreenQuad& quad) {
  maskProgram.Use();
  maskProgram.Set("inputTexture", 0);
  maskProgram.Set("maxUV", input.maxU, input.maxV);
  maskProgram.Set("fieldTexel", 1.0f / grid.width, 1.0f / grid.height);
  maskProgram.Set("maskMode", static_cast<float>(settings.mode));
  maskProgram.Set("lumaKey", settings.lumaKey);
  gpu::bindUnits({{0, input.texture}});
  gpu::drawInto(work, quad);
  gpu::unbindUnits({0});
  glUseProgram(0);
}

void MaskField::runBlur(const ffglex::FFGLFBO& from, const ffglex::FFGLFBO& to, float dx, float dy,
                        int passIndex, const ffglex::FFGLScreenQuad& quad) {
  blurProgram.Use();
  blurProgram.Set("src", 0);
  blurProgram.Set("dir", dx, dy);
  blurProgram.Set("passIndex", passIndex);
  gpu::bindUnits({{0, from.GetTextureID()}});
  gpu::drawInto(to, quad);
  gpu::unbindUnits({0});
  glUseProgram(0);
}

void MaskField::runSmoothing(const Settings& settings, const ffglex::FFGLScreenQuad& quad) {
  smoothProgram.Use();
  smoothProgram.Set("curTex", 0);
  smoothProgram.Set("prevTex", 1);
  smoothProgram.Set("amin", edgeEaseRate(settings.edgeSmooth, settings.dt));
  smoothProgram.Set("warm", warm.warm() ? 1.0f : 0.0f);
  gpu::bindUnits({{0, work.GetTextureID()}, {1, field.latest().GetTextureID()}});
  gpu::drawInto(field.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  field.flip();
  warm.ran();
}

void MaskField::release() {
  maskProgram.FreeGLResources();
  blurProgram.FreeGLResources();
  smoothProgram.FreeGLResources();
  work.Release();
  temp.Release();
  field.release();
  grid = {};
}

}  // namespace kiln::fields
