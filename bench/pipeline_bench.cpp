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

#include "fields/body_spring.h"
#include "fields/frame_rules.h"
#include "fields/input_stabiliser.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "fields/physics_field.h"
#include "framework/fx_base.h"
#include "host/gl_context.h"
#include "host/gl_surfaces.h"
#include "host/performer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fields = kiln::fields;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
  double meanMs = 0.0;
  double medianMs = 0.0;
};

Stats statsOf(std::vector<double> ms) {
  Stats s;
  if (ms.empty()) return s;
  for (double v : ms) s.meanMs += v;
  s.meanMs /= static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  s.medianMs = ms[ms.size() / 2];
  return s;
}

const char* const kShowInput =
    "\nvoid main()\n{\n    fragColor = safePM(texture(inputTexture, i_uv));\n}\n";

// The whole pipeline around an effect that shows its input. With staging on,
// the hooks wait for the GPU and note the time: the end of the field stages
// (fieldsReady), the start and the end of the main draw.
class PipelineEffect : public FXBase {
 public:
  PipelineEffect() { registerEffect(kShowInput, true, 0, 0); }
  void set(const char* name, float value) { GetParam(std::string(name))->SetFloat(value); }

  bool staging = false;
  Clock::time_point fieldsDone, drawStart, drawDone;

 protected:
  void fieldsReady() override { mark(fieldsDone); }
  void beforeDraw() override { mark(drawStart); }
  void afterDraw() override { mark(drawDone); }

 private:
  void mark(Clock::time_point& at) {
    if (!staging) return;
    glFinish();
    at = Clock::now();
  }
};

// The least a host effect can do: one draw of the input through the SDK's
// program, nothing else.
class PassThroughEffect : public ffglqs::Effect {
 public:
  PassThroughEffect() {
    SetFragmentShader("\nvoid main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n");
  }

 protected:
  FFResult Render(ProcessOpenGLStruct* pGL) override {
    if (pGL == nullptr || pGL->numInputTextures < 1 || pGL->inputTextures == nullptr ||
        pGL->inputTextures[0] == nullptr)
      return FF_FAIL;
    const FFGLTextureStruct& in = *pGL->inputTextures[0];
    shader.Set("inputTexture", 0);
    shader.Set("maxUV", static_cast<float>(in.Width) / static_cast<float>(in.HardwareWidth),
               static_cast<float>(in.Height) / static_cast<float>(in.HardwareHeight));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, in.Handle);
    quad.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    return FF_SUCCESS;
  }
};

// The host's side of the run: a fresh performer picture before every frame
// (outside the timed span) and the host framebuffer.
class HostSide {
 public:
  bool open(int w, int h) {
    width = w;
    height = h;
    return output.ensure(w, h);
  }
  // Uploads the picture for frame n and binds and clears the output.
  ProcessOpenGLStruct* prepare(int n) {
    input.upload(kiln::host::renderPerformer(width, height, 10.0 + n / 60.0));
    texture = input.ffgl();
    inputs[0] = &texture;
    record = ProcessOpenGLStruct{1, inputs, output.id()};
    output.bind();
    output.clear();
    glFinish();
    return &record;
  }
  ~HostSide() {
    input.release();
    output.release();
  }
  FFGLViewportStruct viewport() const {
    return {0, 0, static_cast<FFGLuint>(width), static_cast<FFGLuint>(height)};
  }
  GLuint inputTexture() const { return texture.Handle; }

 private:
  int width = 0, height = 0;
  kiln::host::InputTexture input;
  kiln::host::HostFramebuffer output;
  FFGLTextureStruct texture{};
  FFGLTextureStruct* inputs[1] = {nullptr};
  ProcessOpenGLStruct record{};
};

constexpr int kWarmUpFrames = 3;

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

// The field passes one by one on the field grid of a w x h picture, with
// the pipeline's default settings, each timed up to glFinish.
struct PassTimes {
  double stabiliser = 0, mask = 0, motion = 0, physics = 0, inertia = 0;
};

PassTimes timePasses(int w, int h, int frames) {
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
                     mask.compileBlur() && mask.compileSmoothing() && motion.compile() &&
                     physics.compilePhysics() && spring.compile() &&
                     mask.makeTargets(fields::kFieldWidth, gridH) &&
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
        frameInput = stabiliser.run(view, {w, h}, fields::InputStabiliser::Settings{}, quad);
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
    result = {statsOf(st).medianMs, statsOf(ma).medianMs, statsOf(mo).medianMs,
              statsOf(ph).medianMs, statsOf(in).medianMs};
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
    const PassTimes p = timePasses(w, h, frames);
    std::printf("| %dx%d | 480x%d | %.2f | %.2f | %.2f | %.1f | %.2f |\n", w, h,
                fields::fieldHeightFor(w, h), p.stabiliser, p.mask, p.motion, p.physics, p.inertia);
    std::fflush(stdout);
  }
  return 0;
}
