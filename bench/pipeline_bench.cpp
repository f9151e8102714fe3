// kiln-pipeline-bench: what the frame pipeline costs on the current GL
// implementation. At 1280 x 720 and 1920 x 1080 it renders frames of an
// FXBase effect that only shows its input (the whole pipeline: stabiliser,
// fields, main pass) and of a bare pass-through effect that draws the input
// with one program, and prints the mean and median time per frame and their
// ratio. Then it splits the pipeline frame into its stages (glFinish at the
// effect's hooks) and times each field pass on its own.
//
// Times are wall-clock up to glFinish: llvmpipe's timer queries undercount
// by about a hundred times. Not a test: prints Markdown tables.
//
//   kiln-pipeline-bench [frames]   (default 20 timed frames per row)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fields/frame_rules.h"
#include "framework/fx_base.h"
#include "host/core/gl_context.h"

namespace {

using kiln::bench::Clock;
using kiln::bench::HostSide;
using kiln::bench::kWarmUpFrames;
using kiln::bench::msSince;
using kiln::bench::PassThroughEffect;
using kiln::bench::PassTimes;
using kiln::bench::Stats;
using kiln::bench::statsOf;
namespace fields = kiln::fields;

const char* const kShowInput =
    "\nvoid main()\n{\n    fragColor = safePM(texture(inputTexture, i_uv));\n}\n";

// The whole pipeline around an effect that shows its input. With staging on,
// the hooks wait for the GPU and note the time: the end of the field stages
// (fieldsReady), the start and the end of the main draw.
class PipelineEffect : public kiln::framework::FXBase {
 public:
  PipelineEffect() { registerEffect(kShowInput, true, 0, 0); }
  void set(const char* name, float value) { GetParam(std::string(name))->SetFloat(value); }

  bool staging = false;
  Clock::time_point fieldsDone, drawStart, drawDone;

 protected:
  void fieldsReady() override { mark(fieldsDone); }
  void beforeDraw(const kiln::framework::FrameRecord&) override { mark(drawStart); }
  void afterDraw() override { mark(drawDone); }

 private:
  void mark(Clock::time_point& at) {
    if (!staging) return;
    glFinish();
    at = Clock::now();
  }
};

// Per-frame wall time of `plugin` at w x h; `setup` runs after InitGL.
template <typename Effect>
Stats timeFrames(int w, int h, int frames, const std::function<void(Effect&)>& setup = {}) {
  HostSide host;
  Effect fx;
  const FFGLViewportStruct viewport = host.viewport();
  if (!host.open(w, h) || fx.InitGL(&viewport) != FF_SUCCESS) {
    std::fprintf(stderr, "kiln-pipeline-bench: cannot set up %dx%d\n", w, h);
    return {};
  }
  if (setup) setup(fx);
  std::vector<double> ms;
  for (int n = 0; n < kWarmUpFrames + frames; ++n) {
    ProcessOpenGLStruct* record = host.prepare(n);
    fx.SetTime(10.0 + n / 60.0);
    const Clock::time_point start = Clock::now();
    fx.ProcessOpenGL(record);
    glFinish();
    if (n >= kWarmUpFrames) ms.push_back(msSince(start));
  }
  fx.DeInitGL();
  return statsOf(ms);
}

// Median time of each stage of the pipeline frame: stab + fields, main
// set-up (output choice, bindings), main draw, and the rest (blit or
// nothing, state restore).
struct StageTimes {
  double fields = 0, setup = 0, draw = 0, rest = 0;
};

StageTimes timeStages(int w, int h, int frames) {
  HostSide host;
  PipelineEffect fx;
  const FFGLViewportStruct viewport = host.viewport();
  StageTimes t;
  if (!host.open(w, h) || fx.InitGL(&viewport) != FF_SUCCESS) return t;
  fx.staging = true;
  std::vector<double> a, b, c, d;
  for (int n = 0; n < kWarmUpFrames + frames; ++n) {
    ProcessOpenGLStruct* record = host.prepare(n);
    fx.SetTime(10.0 + n / 60.0);
    const Clock::time_point start = Clock::now();
    fx.ProcessOpenGL(record);
    glFinish();
    const Clock::time_point end = Clock::now();
    if (n < kWarmUpFrames) continue;
    auto span = [](Clock::time_point from, Clock::time_point to) {
      return std::chrono::duration<double, std::milli>(to - from).count();
    };
    a.push_back(span(start, fx.fieldsDone));
    b.push_back(span(fx.fieldsDone, fx.drawStart));
    c.push_back(span(fx.drawStart, fx.drawDone));
    d.push_back(span(fx.drawDone, end));
  }
  fx.DeInitGL();
  t.fields = statsOf(a).medianMs;
  t.setup = statsOf(b).medianMs;
  t.draw = statsOf(c).medianMs;
  t.rest = statsOf(d).medianMs;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::string error;
  std::unique_ptr<kiln::host::GLContext> context = kiln::host::GLContext::create(&error);
  if (!context) {
    std::fprintf(stderr, "kiln-pipeline-bench: no GL context: %s\n", error.c_str());
    return 1;
  }
  std::printf("GL: %s / %s, %d timed frames per row\n\n",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)), frames);

  const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}};
  std::printf(
      "| Size | Pass-through mean / median ms | Pipeline mean / median ms | Ratio (medians) |\n"
      "|---|---|---|---|\n");
  for (auto [w, h] : sizes) {
    const Stats bare = timeFrames<PassThroughEffect>(w, h, frames);
    const Stats full = timeFrames<PipelineEffect>(w, h, frames, [](PipelineEffect& fx) {
      fx.set("Render_Scale", 1.0f);  // "Full": what the pass-through draws
    });
    std::printf("| %dx%d | %.2f / %.2f | %.1f / %.1f | %.0f |\n", w, h, bare.meanMs, bare.medianMs,
                full.meanMs, full.medianMs,
                bare.medianMs > 0.0 ? full.medianMs / bare.medianMs : 0.0);
    std::fflush(stdout);
  }

  std::printf(
      "\nPipeline stages (median ms, glFinish at the hooks):\n\n"
      "| Size | stab + fields | main set-up | main draw | blit and restore |\n"
      "|---|---|---|---|---|\n");
  for (auto [w, h] : sizes) {
    const StageTimes t = timeStages(w, h, frames);
    std::printf("| %dx%d | %.1f | %.2f | %.2f | %.2f |\n", w, h, t.fields, t.setup, t.draw, t.rest);
    std::fflush(stdout);
  }

  std::printf(
      "\nField passes on their own (median ms; field grid 480 x height):\n\n"
      "| Size | Grid | stabiliser | mask + blurs + smoothing | motion | physics (2 runs) | "
      "body spring |\n|---|---|---|---|---|---|---|\n");
  for (auto [w, h] : sizes) {
    const PassTimes p = kiln::bench::timeFieldPasses(w, h, frames);
    std::printf("| %dx%d | 480x%d | %.2f | %.2f | %.2f | %.1f | %.2f |\n", w, h,
                fields::fieldHeightFor(w, h), p.stabiliser, p.mask, p.motion, p.physics, p.inertia);
    std::fflush(stdout);
  }
  return 0;
}
