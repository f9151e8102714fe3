#include "fields/input_stabiliser.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool InputStabiliser::compile() { return gpu::compilePass(stabProgram, glsl::stabiliser_glsl); }

InputView InputStabiliser::run(const InputView& host, Size wanted, const Settings& settings,
                               const ffglex::FFGLScreenQuad& quad) {
  if (!stabActive) {
    stabWarm.restart();
    revealWarm.restart();
  }
  if (settings.revealWish && !revealOn) revealWarm.restart();
  stabActive = true;
  revealOn = settings.revealWish;

  if (wanted != size || !stabilised.exists()) {
    // Fresh textures hold undefined texels; start them transparent so that
    // the previous-colour fallback never shows stale memory.
    if (stabilised.create(wanted.width, wanted.height, GL_RGBA8)) {
      gpu::clearTarget(stabilised.member(0));
      gpu::clearTarget(stabilised.member(1));
    }
    reveal.release();
    size = wanted;
    stabWarm.restart();
    revealWarm.restart();
  }
  if (!stabilised.exists()) return host;

  bool revealNow = settings.revealWish && ensureRevealProgram() && ensureRevealTargets();

  runStabiliser(host, settings, quad);
  if (revealNow) runReveal(settings, quad);
  return InputView{stabilised.latest().GetTextureID(), host.maxU, host.maxV};
}

void InputStabiliser::skip() {
  stabActive = false;
  revealOn = false;
}

bool InputStabiliser::ensureRevealProgram() {
  if (revealProgram.IsReady()) return true;
  if (revealCompileFailed) return false;
  if (gpu::compilePass(revealProgram, glsl::reveal_glsl)) return true;
  revealCompileFailed = true;
  return false;
}

bool InputStabiliser::ensureRevealTargets() {
  if (reveal.exists()) return true;
  if (!reveal.create(size.width, size.height, GL_RGBA8)) return false;
  // The history term is read from the first run on, so it starts at 0.
  gpu::clearTarget(reveal.member(0));
  gpu::clearTarget(reveal.member(1));
  revealWarm.restart();
  return true;
}

void InputStabiliser::runStabiliser(const InputView& host, const Settings& settings,
                                    const ffglex::FFGLScreenQuad& quad) {
  stabProgram.Use();
  stabProgram.Set("inputTexture", 0);
  stabProgram.Set("prevTex", 1);
  stabProgram.Set("amin", edgeEaseRate(settings.edgeSmooth, settings.dt));
  stabProgram.Set("warm", stabWarm.warm() ? 1.0f : 0.0f);
  gpu::bindUnits({{0, host.texture}, {1, stabilised.latest().GetTextureID()}});
  gpu::drawInto(stabilised.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  stabilised.flip();
  stabWarm.ran();
}

void InputStabiliser::runReveal(const Settings& settings, const ffglex::FFGLScreenQuad& quad) {
  const bool warm = revealWarm.warm() && stabWarm.warm();
  revealProgram.Use();
  revealProgram.Set("curTex", 0);
  revealProgram.Set("prevTex", 1);
  revealProgram.Set("histTex", 2);
  revealProgram.Set("texel", 1.0f / size.width, 1.0f / size.height);
  revealProgram.Set("thr", 0.14f - 0.11f * settings.motionSens);
  revealProgram.Set("decay", trailDecay(settings.motionDecay, settings.dt));
  revealProgram.Set("warm", warm ? 1.0f : 0.0f);
  gpu::bindUnits({{0, stabilised.latest().GetTextureID()},
                  {1, stabilised.next().GetTextureID()},
                  {2, reveal.latest().GetTextureID()}});
  gpu::drawInto(reveal.next(), quad);
  gpu::unbindUnits({0, 1, 2});
  glUseProgram(0);
  reveal.flip();
  revealWarm.ran();
}

GLuint InputStabiliser::revealTexture() const {
  return reveal.exists() ? reveal.latest().GetTextureID() : 0;
}

void InputStabiliser::release() {
  stabProgram.FreeGLResources();
  revealProgram.FreeGLResources();
  revealCompileFailed = false;
  stabilised.release();
  reveal.release();
  size = {};
  stabActive = false;
  revealOn = false;
}

}  // namespace kiln::fields
