// What kiln-bench and kiln-pipeline-bench share: wall-clock timing and its
// statistics, the host's side of a frame (performer picture and host
// framebuffer, prepared outside the timed span), the bare pass-through
// effect the pipeline is compared with, and the field passes timed one by
// one.
#pragma once

#include <chrono>
#include <vector>

#include "ffgl/plugin.h"
#include "host/core/gl_surfaces.h"

namespace kiln::bench {

using Clock = std::chrono::steady_clock;

// Frames drawn before the timed ones.
inline constexpr int kWarmUpFrames = 3;

double msSince(Clock::time_point start);

// 0 for no samples.
double median(std::vector<double> ms);
double percentile95(std::vector<double> ms);

struct Stats {
  double meanMs = 0.0;
  double medianMs = 0.0;
};
Stats statsOf(std::vector<double> ms);

// The host's side: a fresh performer picture before every frame and the
// host framebuffer, both outside the timed span.
class HostSide {
 public:
  bool open(int w, int h);
  // Uploads the picture for frame n, binds and clears the output and waits
  // for the GPU.
  ProcessOpenGLStruct* prepare(int n);
  ~HostSide();
  FFGLViewportStruct viewport() const;
  GLuint inputTexture() const { return texture_.Handle; }

 private:
  int width_ = 0, height_ = 0;
  kiln::host::InputTexture input_;
  kiln::host::HostFramebuffer output_;
  FFGLTextureStruct texture_{};
  FFGLTextureStruct* inputs_[1] = {nullptr};
  ProcessOpenGLStruct record_{};
};

// The least a host effect can do: one draw of the input through the SDK's
// program, nothing else.
class PassThroughEffect : public ffglqs::Effect {
 public:
  PassThroughEffect();

 protected:
  FFResult Render(ProcessOpenGLStruct* pGL) override;
};

// Median time of each field pass on its own, on the field grid of a w x h
// picture with the pipeline's default settings, each up to glFinish; all 0
// when the passes cannot be set up.
struct PassTimes {
  double stabiliser = 0, mask = 0, motion = 0, physics = 0, inertia = 0;
};
PassTimes timeFieldPasses(int w, int h, int frames);

}  // namespace kiln::bench
