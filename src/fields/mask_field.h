// The mask field: where the subject is, on the field grid. The mask pass
// samples the input into the work target, two blur runs add a soft and a
// wide copy of the mask, and the second run eases its result into the
// maskField pair against the previous frame's field.
#pragma once

#include "fields/field_defaults.h"
#include "fields/frame_rules.h"
#include "fields/input_view.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

// How the mask pass judges coverage.
enum class MaskMode { kAlpha = 0, kLumaKey = 1, kFullFrame = 2 };

class MaskField {
 public:
  struct Settings {
    MaskMode mode = MaskMode::kAlpha;
    float lumaKey = kDefaultLumaKey;
    float edgeSmooth = kDefaultEdgeSmooth;
    float dt = FrameStep::kDefault;  // the previous frame's step
    bool wide = true;                // something reads the wide copy (b) this frame
  };

  bool compileMask();
  // Both blur runs, with and without the wide copy (the second run eased).
  bool compileBlur();
  bool programsReady() const;

  // (Re)makes the work target, the blur temporary and the maskField pair for
  // a width x height grid and restarts the warm-up. False on any failure.
  bool makeTargets(int width, int height);
  bool targetsExist() const;
  Size gridSize() const { return grid_; }

  // Mask pass, then both blur runs, the second eased into the pair. Without
  // settings.wide the blurs leave the wide copy out (b 0); the first frame
  // that makes it again takes it unsmoothed.
  void run(const InputView& input, const Settings& settings, const ffglex::FFGLScreenQuad& quad);

  // The latest smoothed field.
  const ffglex::FFGLFBO& latest() const { return field_.latest(); }
  // The mask pass's output of the last run: r coverage, a luminance x alpha.
  const ffglex::FFGLFBO& workTarget() const { return work_; }
  const WarmUp& warmUp() const { return warm_; }

  // Releases programs and targets and forgets the grid size.
  void release();

 private:
  void runMask(const InputView& input, const Settings& settings,
               const ffglex::FFGLScreenQuad& quad);
  void runBlur(ffglex::FFGLShader& program, const ffglex::FFGLFBO& from, const ffglex::FFGLFBO& to,
               float dx, float dy, int passIndex, const ffglex::FFGLScreenQuad& quad);
  void runEasedBlur(const Settings& settings, const ffglex::FFGLScreenQuad& quad);

  ffglex::FFGLShader maskProgram_;
  ffglex::FFGLShader blurProgram_;
  ffglex::FFGLShader narrowBlurProgram_;  // without the wide copy
  ffglex::FFGLShader easedBlurProgram_;   // the second run, eased
  ffglex::FFGLShader easedNarrowBlurProgram_;
  ffglex::FFGLFBO work_;  // mask pass
  ffglex::FFGLFBO temp_;  // horizontal blur
  gpu::PingPong field_;
  WarmUp warm_;
  Size grid_;
  bool wideLast_ = false;  // the field's wide copy was made by the last run
};

}  // namespace kiln::fields
