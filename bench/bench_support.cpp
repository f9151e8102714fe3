#include "bench_support.h"

#include <algorithm>
#include <functional>

#include "fields/body_spring.h"
#include "fields/frame_rules.h"
#include "fields/input_stabiliser.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "fields/physics_field.h"
#include "host/media/performer.h"

namespace kiln::bench {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's sample order survives. An even count gives the upper middle
// value: 4 samples return the third smallest, with no averaging.
double median(std::vector<double> ms) {
  if (ms.empty()) return 0.0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double percentile95(std::vector<double> ms) {
  if (ms.empty()) return 0.0;
  std::sort(ms.begin(), ms.end());
  // The index is truncated: 100 samples read index 95, while up to 20 samples simply return the
  // largest.
  return ms[std::min(ms.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(ms.size())))];
}

Stats statsOf(std::vector<double> ms) {
  Stats s;
  if (ms.empty()) return s;
  for (double v : ms) s.meanMs += v;
  s.meanMs /= static_cast<double>(ms.size());
  // Must come after the mean, because the move gives the samples away.
  s.medianMs = median(std::move(ms));
  return s;
}

bool HostSide::open(int w, int h) {
  width_ = w;
  height_ = h;
  return output_.ensure(w, h);
}

// The returned record points into this object and is overwritten by the next call, so use it
// before preparing another frame.
ProcessOpenGLStruct* HostSide::prepare(int n) {
  input_.upload(kiln::host::renderPerformer(width_, height_, 10.0 + n / 60.0));
  texture_ = input_.ffgl();
  inputs_[0] = &texture_;
  record_ = ProcessOpenGLStruct{1, inputs_, output_.id()};
  output_.bind();
  output_.clear();
  // Finishes the upload and clear here, so their cost can't leak into the span the caller times
  // next.
  glFinish();
  return &record_;
}

HostSide::~HostSide() {
  input_.release();
  output_.release();
}

FFGLViewportStruct HostSide::viewport() const {
  return {0, 0, static_cast<FFGLuint>(width_), static_cast<FFGLuint>(height_)};
}

PassThroughEffect::PassThroughEffect() {
  SetFragmentShader("\nvoid main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n");
}

FFResult PassThroughEffect::Render(ProcessOpenGLStruct* pGL) {
  if (pGL == nullptr || pGL->numInputTextures < 1 || pGL->inputTextures == nullptr ||
      pGL->inputTextures[0] == nullptr)
    return FF_FAIL;
  const FFGLTextureStruct& in = *pGL->inputTextures[0];
  shader_.Set("inputTexture", 0);
  // Scales coordinates to the used part of the texture: a 1280-wide picture in 2048-wide storage
  // gives 0.625.
  shader_.Set("maxUV", static_cast<float>(in.Width) / static_cast<float>(in.HardwareWidth),
              static_cast<float>(in.Height) / static_cast<float>(in.HardwareHeight));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, in.Handle);
  quad_.Draw();
  glBindTexture(GL_TEXTURE_2D, 0);
  return FF_SUCCESS;
}

PassTimes timeFieldPasses(int w, int h, int frames) {
  namespace fields = kiln::fields;
  PassTimes result;
  HostSide host;
  if (!host.open(w, h)) return result;
  ffglex::FFGLScreenQuad quad;
  fields::InputStabiliser stabiliser;
  fields::MaskField mask;
  fields::MotionField motion;
  fields::PhysicsField physics;
  fields::BodySpring spring;
  const int gridH = fields::fieldHeightFor(w, h);
  const bool ready = quad.Initialise() && stabiliser.compile() && mask.compileMask() &&
                     mask.compileBlur() && motion.compile() && physics.compilePhysics() &&
                     spring.compile() && mask.makeTargets(fields::kFieldWidth, gridH) &&
                     motion.makeTargets(fields::kFieldWidth, gridH) &&
                     physics.makeTargets(fields::kFieldWidth, gridH) &&
                     spring.makeTargets(fields::kFieldWidth, gridH);
  if (ready) {
    std::vector<double> st, ma, mo, ph, in;
    auto timed = [](std::vector<double>& into, bool keep, const std::function<void()>& pass) {
      const Clock::time_point start = Clock::now();
      pass();
      glFinish();
      if (keep) into.push_back(msSince(start));
    };
    for (int n = 0; n < kWarmUpFrames + frames; ++n) {
      host.prepare(n);
      const bool keep = n >= kWarmUpFrames;
      const fields::InputView view{host.inputTexture(), 1.0f, 1.0f};
      fields::InputView frameInput = view;
      timed(st, keep, [&] {
        fields::InputStabiliser::Settings settings;
        settings.inputAllocated = {w, h};
        frameInput = stabiliser.run(view, {w, h}, settings, quad);
      });
      timed(ma, keep, [&] { mask.run(frameInput, fields::MaskField::Settings{}, quad); });
      timed(mo, keep, [&] { motion.run(frameInput, fields::MotionField::Settings{}, quad); });
      timed(ph, keep, [&] {
        physics.run(mask.latest().GetTextureID(), fields::FrameStep::kDefault, 1.0f, quad);
      });
      timed(in, keep, [&] {
        spring.run(mask.latest().GetTextureID(), physics.latest().GetTextureID(),
                   fields::FrameStep::kDefault, 1.0f, quad);
      });
    }
    result = {median(st), median(ma), median(mo), median(ph), median(in)};
  }
  stabiliser.release();
  mask.release();
  motion.release();
  physics.release();
  spring.release();
  quad.Release();
  glViewport(0, 0, w, h);
  return result;
}

}  // namespace kiln::bench
