/*
 * Smooths the input against its own previous result and, on request, derives a reveal history from
 * the two newest smoothed copies. run() first settles warm-ups and sizes, then draws the
 * stabiliser, then the reveal pass, which depends on the stabiliser having flipped. Each call to
 * run() or skip() records whether the stage was active, and that record decides when old history
 * has to be ignored.
 */
#include "fields/input_stabiliser.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool InputStabiliser::compile() {
  return gpu::compilePass(stabProgram_, glsl::stabiliser_glsl) &&
         gpu::compilePass(sameSizeProgram_, glsl::stabiliser_glsl, "#define STAB_SAME_SIZE 1\n");
}

InputView InputStabiliser::run(const InputView& host, Size wanted, const Settings& settings,
                               const ffglex::FFGLScreenQuad& quad) {
  // After a skipped frame the stored copies are out of date, so both warm-ups start over before
  // anything blends with them.
  if (!stabActive_) {
    stabWarm_.restart();
    revealWarm_.restart();
  }
  // Switching the wish on restarts the reveal warm-up alone; the stabiliser's history is still
  // current.
  if (settings.revealWish && !revealOn_) revealWarm_.restart();
  stabActive_ = true;
  revealOn_ = settings.revealWish;

  if (wanted != size_ || !stabilised_.exists()) {
    // Fresh textures hold undefined texels; start them transparent so that
    // the previous-colour fallback never shows stale memory.
    if (stabilised_.create(wanted.width, wanted.height, GL_RGBA8)) {
      gpu::clearTarget(stabilised_.member(0));
      gpu::clearTarget(stabilised_.member(1));
    }
    // The reveal pair has to match the stabilised size, so it is dropped here and made again by
    // ensureRevealTargets() when wanted.
    reveal_.release();
    size_ = wanted;
    stabWarm_.restart();
    revealWarm_.restart();
  }
  // The host's picture passes through unsmoothed; the size check above tries to make the pair
  // again on the next run.
  if (!stabilised_.exists()) return host;

  // Short-circuiting means that the program and targets cost nothing until the wish is set.
  bool revealNow = settings.revealWish && ensureRevealProgram() && ensureRevealTargets();

  runStabiliser(host, settings, quad);
  if (revealNow) runReveal(settings, quad);
  // The copy covers the whole allocated texture, so the host's visible limits still apply to it.
  return InputView{stabilised_.latest().GetTextureID(), host.maxU, host.maxV};
}

void InputStabiliser::skip() {
  stabActive_ = false;
  revealOn_ = false;
}

bool InputStabiliser::ensureRevealProgram() {
  if (revealProgram_.IsReady()) return true;
  if (revealCompileFailed_) return false;
  if (gpu::compilePass(revealProgram_, glsl::reveal_glsl)) return true;
  revealCompileFailed_ = true;
  return false;
}

bool InputStabiliser::ensureRevealTargets() {
  if (reveal_.exists()) return true;
  if (!reveal_.create(size_.width, size_.height, GL_RGBA8)) return false;
  // The history term is read from the first run on, so it starts at 0.
  gpu::clearTarget(reveal_.member(0));
  gpu::clearTarget(reveal_.member(1));
  revealWarm_.restart();
  return true;
}

void InputStabiliser::runStabiliser(const InputView& host, const Settings& settings,
                                    const ffglex::FFGLScreenQuad& quad) {
  // An input of this pass's size is read texel by texel: the same values
  // filtering at the texel centres gives, for a quarter of the reads.
  ffglex::FFGLShader& program = settings.inputAllocated == size_ ? sameSizeProgram_ : stabProgram_;
  program.Use();
  program.Set("inputTexture", 0);
  program.Set("prevTex", 1);
  program.Set("amin", edgeEaseRate(settings.edgeSmooth, settings.dt));
  program.Set("warm", stabWarm_.warm() ? 1.0f : 0.0f);
  gpu::bindUnits({{0, host.texture}, {1, stabilised_.latest().GetTextureID()}});
  gpu::drawInto(stabilised_.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  stabilised_.flip();
  stabWarm_.ran();
}

void InputStabiliser::runReveal(const Settings& settings, const ffglex::FFGLScreenQuad& quad) {
  // Both histories must be valid. After a full restart the stabiliser has counted two runs by the
  // second frame, but the reveal pass has counted one, so the first warm reveal run is in the
  // third frame.
  const bool warm = revealWarm_.warm() && stabWarm_.warm();
  revealProgram_.Use();
  revealProgram_.Set("curTex", 0);
  revealProgram_.Set("prevTex", 1);
  revealProgram_.Set("histTex", 2);
  revealProgram_.Set("texel", 1.0f / size_.width, 1.0f / size_.height);
  // More sensitivity lowers the threshold: 0 gives 0.14, 0.6 gives 0.074 and 1 gives 0.03.
  revealProgram_.Set("thr", 0.14f - 0.11f * settings.motionSens);
  revealProgram_.Set("decay", trailDecay(settings.motionDecay, settings.dt));
  revealProgram_.Set("warm", warm ? 1.0f : 0.0f);
  // The stabiliser has already flipped, so latest() is this frame's copy and next() still holds
  // the previous one. Running this pass before the stabiliser would break that pairing.
  gpu::bindUnits({{0, stabilised_.latest().GetTextureID()},
                  {1, stabilised_.next().GetTextureID()},
                  {2, reveal_.latest().GetTextureID()}});
  gpu::drawInto(reveal_.next(), quad);
  gpu::unbindUnits({0, 1, 2});
  glUseProgram(0);
  reveal_.flip();
  revealWarm_.ran();
}

GLuint InputStabiliser::revealTexture() const {
  return reveal_.exists() ? reveal_.latest().GetTextureID() : 0;
}

void InputStabiliser::release() {
  stabProgram_.Release();
  sameSizeProgram_.Release();
  revealProgram_.Release();
  revealCompileFailed_ = false;
  stabilised_.release();
  reveal_.release();
  size_ = {};
  // With this flag cleared the next run() restarts both warm-ups, so they need no reset here.
  stabActive_ = false;
  revealOn_ = false;
}

}  // namespace kiln::fields
