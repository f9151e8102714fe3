// The motion field on the field grid: where the picture changed this frame
// (g), a fading trail of recent change (r) and this frame's luminance as the
// next frame's reference (b).
#pragma once

#include "fields/field_defaults.h"
#include "fields/frame_rules.h"
#include "fields/input_view.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

class MotionField {
 public:
  struct Settings {
    float sens = kDefaultMotionSens;    // "Motion_Sens"
    float decay = kDefaultMotionDecay;  // "Motion_Decay"
    float dt = FrameStep::kDefault;     // the previous frame's step
  };

  bool compile();

  // (Re)makes the pair for a width x height grid, cleared to 0, and restarts
  // the warm-up. False on failure.
  bool makeTargets(int width, int height);
  bool targetsExist() const { return field_.exists(); }

  void run(const InputView& input, const Settings& settings, const ffglex::FFGLScreenQuad& quad);
  // The pass does not run this frame (nothing reads the field): the next run
  // starts over from a cleared field, as after makeTargets, instead of from
  // a trail that has not been kept up.
  void skip();

  const ffglex::FFGLFBO& latest() const { return field_.latest(); }
  const WarmUp& warmUp() const { return warm_; }

  void release();

 private:
  void startOver();

  ffglex::FFGLShader program_;
  gpu::PingPong field_;
  WarmUp warm_;
  bool stale_ = false;  // skipped since the last run
};

}  // namespace kiln::fields
