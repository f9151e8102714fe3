// The "stab" stage: a temporally smoothed copy of the input whose key edge
// no longer flickers (read by every later pass of the frame in place of the
// host's texture), and the reveal history, a soft fading map of moving
// pixels at the same size. Both cover the input's whole allocated texture.
#pragma once

#include "fields/field_defaults.h"
#include "fields/frame_rules.h"
#include "fields/input_view.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

class InputStabiliser {
 public:
  struct Settings {
    float edgeSmooth = kDefaultEdgeSmooth;    // "Edge_Smooth"
    bool revealWish = false;                  // the effect shows only where the subject moves
    float motionSens = kDefaultMotionSens;    // "Motion_Sens"
    float motionDecay = kDefaultMotionDecay;  // "Motion_Decay"
    float dt = FrameStep::kDefault;           // the previous frame's step
    Size inputAllocated;                      // the input texture's allocated size ({}: unknown)
  };

  // The stabiliser programs, compiled at GL initialise. The reveal-history
  // program is compiled on first use.
  bool compile();

  // Runs the stage for this frame: size check, stabiliser pass and, with the
  // reveal wish, the reveal history. Returns the picture later passes read:
  // the latest stabilised copy, or `host` when the copy cannot be made.
  InputView run(const InputView& host, Size size, const Settings& settings,
                const ffglex::FFGLScreenQuad& quad);
  // The stage does not run this frame: the next start restarts the warm-ups.
  void skip();

  // The latest reveal history; 0 when there is none.
  GLuint revealTexture() const;
  bool revealFailed() const { return revealCompileFailed_; }
  const ffglex::FFGLFBO& latestStabilised() const { return stabilised_.latest(); }
  const ffglex::FFGLFBO& latestReveal() const { return reveal_.latest(); }
  const WarmUp& stabiliserWarmUp() const { return stabWarm_; }
  const WarmUp& revealWarmUp() const { return revealWarm_; }
  bool stabiliserActive() const { return stabActive_; }
  bool revealActive() const { return revealOn_; }

  // Releases programs and targets, forgets the size, the compile failure and
  // the active flags.
  void release();

 private:
  bool ensureRevealProgram();
  bool ensureRevealTargets();
  void runStabiliser(const InputView& host, const Settings& settings,
                     const ffglex::FFGLScreenQuad& quad);
  void runReveal(const Settings& settings, const ffglex::FFGLScreenQuad& quad);

  ffglex::FFGLShader stabProgram_;      // filters the input
  ffglex::FFGLShader sameSizeProgram_;  // reads it texel by texel: sizes equal
  ffglex::FFGLShader revealProgram_;
  bool revealCompileFailed_ = false;
  gpu::PingPong stabilised_;  // RGBA8, premultiplied colour
  gpu::PingPong reveal_;      // RGBA8: r history, g raw change
  WarmUp stabWarm_;
  WarmUp revealWarm_;
  Size size_;
  bool stabActive_ = false;  // the stabiliser ran in the previous frame
  bool revealOn_ = false;    // the reveal history ran in the previous frame
};

}  // namespace kiln::fields
