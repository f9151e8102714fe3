// kiln-bench: what a frame costs on the current GL implementation, side by
// side, in one run. Not a test: prints Markdown tables on standard output.
//
//   kiln-bench [frames] [sizes] [plugin] [sections]
//     frames    timed frames per row (default 5; 3 warm-up frames before)
//     sizes     "all" (1280x720, 1920x1080, 3840x2160) or a comma list
//               such as 1280x720,1920x1080 (default all)
//     plugin    the plugin library the frame rows load (default: the one
//               built with this tree); give an older build's library to
//               compare builds on the same machine; for section i, several
//               libraries separated by commas
//     sections  any of f (frames), d (the default look's frames alone,
//               beside the pass-through: quicker, for comparing builds),
//               i (builds in turn: the pass-through and every library named
//               drawing the same frames one after the other, frame by
//               frame, so that they share the machine's moods), s (stages),
//               t (text changes), a (heap allocations of steady frames);
//               default fsta
//
// Frames: through the plugin's FFGL entry, as a host calls it, with the
// animated stand-in performer as input: a bare pass-through effect (one
// textured quad, in this process), the plugin at its defaults, with
// "Studio_3D" 1, and with "Material" "Fragment" (debris at its default
// amount); median ms per frame and the ratio to the pass-through.
// Stages: the field passes on their own, the debris simulation as four
// draws (the former program) and as one draw, and the debris stage with all
// 96 pieces alive drawn through the composite for every shape and through
// the composite compiled for the shard shape.
// Text changes: at 320x180, a new 16-word lyric (cold: in a font family not
// used before in the process; warm: alternating two lyrics already shown);
// render-thread time is the frame call that carries the change, total is
// that call up to glFinish.
// Allocations: the calls of operator new (replaced in this program, so the
// plugin's calls count too) during steady frames of the plugin at 320x180
// at its defaults and with "Fragment" debris; allocations made with malloc
// directly (the GL driver's among them) are not counted.
//
// Every time is wall-clock (llvmpipe's timer queries undercount by about a
// hundred times).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "debris/debris_system.h"
#include "ffgl/plugin.h"
#include "fields/body_spring.h"
#include "fields/frame_rules.h"
#include "fields/input_stabiliser.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "fields/physics_field.h"
#include "gpu/pass_support.h"
#include "host/core/gl_context.h"
#include "host/core/gl_surfaces.h"
#include "host/core/plugin_host.h"
#include "host/media/performer.h"
#include "kiln-bench_embedded.h"
#include "kiln_debris_embedded.h"

// Every operator new of the process is counted. (GCC takes the free() of
// the replaced operator delete, inlined into the standard containers, for
// a mismatch with their operator new.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kiln::bench::Clock;
using kiln::bench::HostSide;
using kiln::bench::kWarmUpFrames;
using kiln::bench::median;
using kiln::bench::msSince;
using kiln::bench::PassThroughEffect;
using kiln::bench::percentile95;
namespace fields = kiln::fields;
namespace debris = kiln::debris;
namespace gpu = kiln::gpu;

double passThroughMs(int w, int h, int frames) {
  HostSide host;
  PassThroughEffect fx;
  const FFGLViewportStruct viewport = {0, 0, static_cast<FFGLuint>(w), static_cast<FFGLuint>(h)};
  if (!host.open(w, h) || fx.InitGL(&viewport) != FF_SUCCESS) return 0.0;
  std::vector<double> ms;
  for (int n = 0; n < kWarmUpFrames + frames; ++n) {
    ProcessOpenGLStruct* record = host.prepare(n);
    const Clock::time_point start = Clock::now();
    fx.ProcessOpenGL(record);
    glFinish();
    if (n >= kWarmUpFrames) ms.push_back(msSince(start));
  }
  fx.DeInitGL();
  return median(ms);
}

// Median frame of the plugin at w x h with the given parameter values.
double pluginMs(kiln::host::Plugin& plugin, int w, int h, int frames,
                const std::vector<std::pair<const char*, float>>& settings) {
  std::string error;
  std::unique_ptr<kiln::host::Instance> instance =
      kiln::host::Instance::create(plugin, w, h, &error);
  HostSide host;
  if (!instance || !host.open(w, h)) {
    std::fprintf(stderr, "kiln-bench: cannot set up %dx%d: %s\n", w, h, error.c_str());
    return 0.0;
  }
  for (const auto& [name, value] : settings) instance->setParameter(name, value);
  std::vector<double> ms;
  for (int n = 0; n < kWarmUpFrames + frames; ++n) {
    ProcessOpenGLStruct* record = host.prepare(n);
    instance->setTime(10.0 + n / 60.0);
    const Clock::time_point start = Clock::now();
    plugin.call(FF_PROCESS_OPENGL, record, instance->handle());
    glFinish();
    if (n >= kWarmUpFrames) ms.push_back(msSince(start));
  }
  instance->close();
  return median(ms);
}

// The default look alone, beside the pass-through.
void defaultRows(kiln::host::Plugin& plugin, const std::vector<std::pair<int, int>>& sizes,
                 int frames) {
  std::printf("| Size | Pass-through ms | Default ms (ratio) |\n|---|---|---|\n");
  for (auto [w, h] : sizes) {
    const double bare = passThroughMs(w, h, frames);
    const double look = pluginMs(plugin, w, h, frames, {});
    std::printf("| %dx%d | %.2f | %.1f (%.1f) |\n", w, h, bare, look,
                bare > 0.0 ? look / bare : 0.0);
    std::fflush(stdout);
  }
}

void frameRows(kiln::host::Plugin& plugin, const std::vector<std::pair<int, int>>& sizes,
               int frames) {
  std::printf(
      "| Size | Pass-through ms | Default ms (ratio) | Studio 3D ms (ratio) | Fragment ms "
      "(ratio) |\n|---|---|---|---|---|\n");
  for (auto [w, h] : sizes) {
    const double bare = passThroughMs(w, h, frames);
    const double look = pluginMs(plugin, w, h, frames, {});
    const double studio = pluginMs(plugin, w, h, frames, {{"Studio_3D", 1.0f}});
    const double fragment = pluginMs(plugin, w, h, frames, {{"Material", 2.0f}});
    auto ratio = [bare](double v) { return bare > 0.0 ? v / bare : 0.0; };
    std::printf("| %dx%d | %.2f | %.1f (%.1f) | %.1f (%.1f) | %.1f (%.1f) |\n", w, h, bare, look,
                ratio(look), studio, ratio(studio), fragment, ratio(fragment));
    std::fflush(stdout);
  }
}

// The pass-through and every plugin in turn, frame by frame, for each look;
// median ms of each and its ratio to the pass-through of the same frames.
void inTurnRows(const std::vector<std::unique_ptr<kiln::host::Plugin>>& plugins,
                const std::vector<std::string>& names,
                const std::vector<std::pair<int, int>>& sizes, int frames) {
  if (plugins.empty()) return;
  using Settings = std::vector<std::pair<const char*, float>>;
  const std::pair<const char*, Settings> looks[] = {
      {"Default", {}}, {"Studio 3D", {{"Studio_3D", 1.0f}}}, {"Fragment", {{"Material", 2.0f}}}};
  std::printf("| Size | Look | Pass-through ms |");
  for (const std::string& name : names) std::printf(" %s ms (ratio) |", name.c_str());
  std::printf("\n|---|---|---|");
  for (size_t k = 0; k < names.size(); ++k) std::printf("---|");
  std::printf("\n");
  for (auto [w, h] : sizes) {
    for (const auto& [look, settings] : looks) {
      HostSide host;
      PassThroughEffect bare;
      const FFGLViewportStruct viewport = {0, 0, static_cast<FFGLuint>(w),
                                           static_cast<FFGLuint>(h)};
      std::string error;
      std::vector<std::unique_ptr<kiln::host::Instance>> instances;
      for (const auto& plugin : plugins) {
        instances.push_back(kiln::host::Instance::create(*plugin, w, h, &error));
        if (!instances.back()) break;
        for (const auto& [name, value] : settings) instances.back()->setParameter(name, value);
      }
      if (!host.open(w, h) || bare.InitGL(&viewport) != FF_SUCCESS ||
          instances.size() != plugins.size() || !instances.back()) {
        std::fprintf(stderr, "kiln-bench: cannot set up %dx%d: %s\n", w, h, error.c_str());
        return;
      }
      std::vector<std::vector<double>> ms(plugins.size() + 1);
      for (int n = 0; n < kWarmUpFrames + frames; ++n) {
        for (size_t k = 0; k <= plugins.size(); ++k) {
          ProcessOpenGLStruct* record = host.prepare(n);
          if (k > 0) instances[k - 1]->setTime(10.0 + n / 60.0);
          const Clock::time_point start = Clock::now();
          if (k == 0)
            bare.ProcessOpenGL(record);
          else
            plugins[k - 1]->call(FF_PROCESS_OPENGL, record, instances[k - 1]->handle());
          glFinish();
          if (n >= kWarmUpFrames) ms[k].push_back(msSince(start));
        }
      }
      const double passThrough = median(ms[0]);
      std::printf("| %dx%d | %s | %.2f |", w, h, look, passThrough);
      for (size_t k = 1; k < ms.size(); ++k) {
        const double m = median(ms[k]);
        std::printf(" %.1f (%.1f) |", m, passThrough > 0.0 ? m / passThrough : 0.0);
      }
      std::printf("\n");
      std::fflush(stdout);
      for (auto& instance : instances) instance->close();
      bare.DeInitGL();
    }
  }
}

// The field passes one by one on the field grid of a w x h picture.
void fieldRows(const std::vector<std::pair<int, int>>& sizes, int frames) {
  std::printf(
      "\n| Size | stabiliser ms | mask + blurs + smoothing ms | motion ms | physics ms | "
      "body spring ms |\n|---|---|---|---|---|---|\n");
  for (auto [w, h] : sizes) {
    const kiln::bench::PassTimes p = kiln::bench::timeFieldPasses(w, h, frames);
    std::printf("| %dx%d | %.2f | %.2f | %.2f | %.1f | %.2f |\n", w, h, p.stabiliser, p.mask,
                p.motion, p.physics, p.inertia);
    std::fflush(stdout);
  }
}

// 96 living pieces spread over the frame at the middle of their lives, with
// the sizes, speeds and depths of "Fragment" debris.
void fillWithPieces(const debris::DebrisTargets& targets) {
  using debris::kPieceCount;
  std::vector<float> s[4];
  for (auto& row : s) row.resize(kPieceCount * 4);
  for (int i = 0; i < kPieceCount; ++i) {
    const float fx = static_cast<float>((i * 37) % kPieceCount) / kPieceCount;
    const float fy = static_cast<float>((i * 53) % kPieceCount) / kPieceCount;
    const float values[4][4] = {
        {0.05f + 0.9f * fx, 0.1f + 0.85f * fy, 0.6f * (fx - 0.5f), 0.8f * (0.5f - fy)},
        {0.6f, 0.04f, 0.1f * i, 2.0f},
        {0.012f + 0.022f * fy, 97.0f * fx, 0.0f, 1.0f},
        {0.6f * (fy - 0.5f), 0.0f, 0.3f * i, 1.0f}};
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c) s[k][i * 4 + c] = values[k][c];
  }
  for (int k = 0; k < 4; ++k) {
    glBindTexture(GL_TEXTURE_2D, targets.latestState(k).GetTextureID());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieceCount, 1, GL_RGBA, GL_FLOAT, s[k].data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint constantTexture(float r, float g, float b, float a) {
  const float texel[4] = {r, g, b, a};
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// The debris simulation alone (four draws of the former program, one draw
// of the current one) and the whole debris stage with all pieces alive
// through the general and the shard composite, over the performer picture.
void debrisRows(const std::vector<std::pair<int, int>>& sizes, int frames) {
  std::printf(
      "\n| Size | simulation, 4 draws ms | simulation, 1 draw ms | debris stage, general "
      "composite ms | debris stage, shard composite ms |\n|---|---|---|---|---|\n");
  for (auto [w, h] : sizes) {
    HostSide host;
    ffglex::FFGLScreenQuad quad;
    debris::DebrisSystem system;
    ffglex::FFGLShader single, staged;
    ffglex::FFGLFBO stagedOut[debris::kStateTextureCount];
    const GLuint mask = constantTexture(1.0f, 0.5f, 0.5f, 0.5f);
    const GLuint phys = constantTexture(0.5f, 0.2f, 0.0f, 0.0f);
    const std::string common = kiln::debris::glsl::debris_common_glsl;
    bool ready = host.open(w, h) && quad.Initialise() && system.ensurePrograms() &&
                 system.ensureState(w, h) &&
                 gpu::compilePass(single, (common + kiln::debris::glsl::debris_sim_glsl).c_str()) &&
                 gpu::compilePass(staged, (common + kiln::bench::glsl::staged_sim_glsl).c_str());
    for (ffglex::FFGLFBO& t : stagedOut)
      ready = ready && t.Create(debris::kPieceCount, 1, GL_RGBA32F);
    std::vector<double> four, one, general, shard;
    const GLint viewport[4] = {0, 0, w, h};
    for (int n = 0; ready && n < kWarmUpFrames + frames; ++n) {
      ProcessOpenGLStruct* record = host.prepare(n);
      const bool keep = n >= kWarmUpFrames;
      const GLuint source = record->inputTextures[0]->Handle;
      // The simulation programs, with the uniforms of a "Fragment" step.
      auto simulate = [&](ffglex::FFGLShader& p, int stage) {
        p.Use();
        p.Set("fxTex", 0);
        p.Set("s0Tex", 1);
        p.Set("s1Tex", 2);
        p.Set("s2Tex", 3);
        p.Set("physTex", 4);
        p.Set("fieldTex", 5);
        p.Set("motionTex", 6);
        p.Set("s3Tex", 7);
        p.Set("useMotion", 0.0f);
        p.Set("dt", 1.0f / 60.0f);
        p.Set("amount", 1.0f);
        p.Set("inertia", 1.0f);
        p.Set("seed", 1.0f + n);
        p.Set("aspect", static_cast<float>(w) / h);
        if (stage >= 0) p.Set("stage", stage);
        debris::forEachUniform(
            debris::material(0), [&](const char* name, float v) { p.Set(name, v); },
            [&](const char* name, int v) { p.Set(name, v); });
        p.Set("mFloor", 1.0f);
      };
      const debris::DebrisTargets& t = system.targets();
      gpu::bindUnits({{0, source},
                      {1, t.latestState(0).GetTextureID()},
                      {2, t.latestState(1).GetTextureID()},
                      {3, t.latestState(2).GetTextureID()},
                      {4, phys},
                      {5, mask},
                      {6, mask},
                      {7, t.latestState(3).GetTextureID()}});
      Clock::time_point start = Clock::now();
      for (int stage = 0; stage < debris::kStateTextureCount; ++stage) {
        simulate(staged, stage);
        gpu::drawInto(stagedOut[stage], quad);
      }
      glFinish();
      if (keep) four.push_back(msSince(start));
      simulate(single, -1);
      start = Clock::now();
      {
        ffglex::ScopedFBOBinding bind(t.nextStateFramebuffer());
        glViewport(0, 0, debris::kPieceCount, 1);
        quad.Draw();
      }
      glFinish();
      if (keep) one.push_back(msSince(start));
      gpu::unbindUnits({0, 1, 2, 3, 4, 5, 6, 7});
      glUseProgram(0);

      debris::DebrisFrame frame;
      frame.source = source;
      frame.physField = phys;
      frame.maskField = mask;
      frame.amount = 0.0f;  // the pieces below, nothing else
      for (bool generalOn : {true, false}) {
        system.setGeneralComposite(generalOn);
        fillWithPieces(system.targets());
        glBindFramebuffer(GL_FRAMEBUFFER, record->HostFBO);
        glViewport(0, 0, w, h);
        glFinish();
        start = Clock::now();
        system.run(frame, viewport, quad);
        glFinish();
        if (keep) (generalOn ? general : shard).push_back(msSince(start));
      }
    }
    std::printf("| %dx%d | %.2f | %.2f | %.1f | %.1f |\n", w, h, median(four), median(one),
                median(general), median(shard));
    std::fflush(stdout);
    for (ffglex::FFGLFBO& t : stagedOut) t.Release();
    single.Release();
    staged.Release();
    system.release();
    quad.Release();
    glDeleteTextures(1, &mask);
    glDeleteTextures(1, &phys);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

// A 16-word lyric; `salt` changes every word.
std::string lyric(int salt) {
  static const char* const kWords[] = {"GOLDEN", "HOURS", "FADING", "SLOWLY", "INTO",    "NEON",
                                       "RIVERS", "WE",    "DANCE",  "UNTIL",  "MORNING", "BREAKS",
                                       "OPEN",   "WIDE",  "AGAIN",  "NOW"};
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i > 0) text += ' ';
    text += kWords[(i + salt) % 16];
    text += std::to_string(salt);
  }
  return text;
}

void textRows(kiln::host::Plugin& plugin, int changes) {
  const int w = 320, h = 180;
  std::string error;
  std::unique_ptr<kiln::host::Instance> instance =
      kiln::host::Instance::create(plugin, w, h, &error);
  HostSide host;
  const kiln::host::ParameterInfo* font = plugin.findParameter("Font");
  if (!instance || !host.open(w, h) || font == nullptr) {
    std::fprintf(stderr, "kiln-bench: cannot set up the text rows: %s\n", error.c_str());
    return;
  }
  int frame = 0;
  auto timedFrame = [&](double& callMs, double& totalMs) {
    ProcessOpenGLStruct* record = host.prepare(frame);
    instance->setTime(10.0 + frame++ / 60.0);
    const Clock::time_point start = Clock::now();
    plugin.call(FF_PROCESS_OPENGL, record, instance->handle());
    callMs = msSince(start);
    glFinish();
    totalMs = msSince(start);
  };
  double call = 0, total = 0;
  for (int n = 0; n < kWarmUpFrames; ++n) timedFrame(call, total);
  std::vector<double> steadyCall, steadyTotal;
  for (int n = 0; n < changes; ++n) {
    timedFrame(call, total);
    steadyCall.push_back(call);
    steadyTotal.push_back(total);
  }
  // Cold: each family carried inside the plugin other than the default one
  // (entries 2..8 of "Font"), first used here.
  std::vector<double> coldCall, coldTotal;
  const int families = std::min<int>(9, static_cast<int>(font->options.size()));
  for (int entry = 2; entry < families; ++entry) {
    instance->setParameter("Font", static_cast<float>(entry));
    instance->setParameterText("Text", lyric(100 + entry));
    timedFrame(call, total);
    coldCall.push_back(call);
    coldTotal.push_back(total);
  }
  // Warm: two lyrics in the last family, both shown before.
  for (int salt : {1, 2}) {
    instance->setParameterText("Text", lyric(salt));
    timedFrame(call, total);
  }
  std::vector<double> warmCall, warmTotal;
  for (int n = 0; n < changes; ++n) {
    instance->setParameterText("Text", lyric(1 + n % 2));
    timedFrame(call, total);
    warmCall.push_back(call);
    warmTotal.push_back(total);
  }
  instance->close();
  std::printf(
      "\nText changes at %dx%d (16 words; ms of the frame that carries the change, and its "
      "excess over the median steady frame):\n\n"
      "| Case | frames | render thread median / p95 | total median / p95 | excess median |\n"
      "|---|---|---|---|---|\n",
      w, h);
  const double steady = median(steadyTotal);
  auto row = [steady](const char* name, const std::vector<double>& c,
                      const std::vector<double>& t) {
    std::printf("| %s | %zu | %.2f / %.2f | %.2f / %.2f | %.2f |\n", name, c.size(), median(c),
                percentile95(c), median(t), percentile95(t), median(t) - steady);
  };
  row("steady frame, no change", steadyCall, steadyTotal);
  row("cold change (new family)", coldCall, coldTotal);
  row("warm change", warmCall, warmTotal);
  std::fflush(stdout);
}

// operator new calls per steady frame of the plugin (after warm-up).
void allocationRows(kiln::host::Plugin& plugin, int frames) {
  const int w = 320, h = 180;
  std::printf(
      "\nHeap allocations (operator new) per steady frame at %dx%d:\n\n"
      "| Case | frames | allocations per frame (min / max) |\n|---|---|---|\n",
      w, h);
  for (bool debrisOn : {false, true}) {
    std::string error;
    std::unique_ptr<kiln::host::Instance> instance =
        kiln::host::Instance::create(plugin, w, h, &error);
    HostSide host;
    if (!instance || !host.open(w, h)) continue;
    if (debrisOn) instance->setParameter("Material", 2.0f);
    long least = -1, most = 0;
    for (int n = 0; n < kWarmUpFrames + frames; ++n) {
      ProcessOpenGLStruct* record = host.prepare(n);
      instance->setTime(10.0 + n / 60.0);
      const long before = allocations.load();
      plugin.call(FF_PROCESS_OPENGL, record, instance->handle());
      const long count = allocations.load() - before;
      glFinish();
      if (n < kWarmUpFrames) continue;
      least = least < 0 ? count : std::min(least, count);
      most = std::max(most, count);
    }
    instance->close();
    std::printf("| %s | %d | %ld / %ld |\n", debrisOn ? "Fragment debris" : "defaults", frames,
                least, most);
    std::fflush(stdout);
  }
}

std::vector<std::pair<int, int>> sizesFrom(const std::string& arg) {
  std::vector<std::pair<int, int>> sizes;
  if (arg.empty() || arg == "all") return {{1280, 720}, {1920, 1080}, {3840, 2160}};
  size_t at = 0;
  while (at < arg.size()) {
    const size_t comma = std::min(arg.find(',', at), arg.size());
    int w = 0, h = 0;
    if (std::sscanf(arg.substr(at, comma - at).c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
      sizes.emplace_back(w, h);
    at = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<std::pair<int, int>> sizes = sizesFrom(argc > 2 ? argv[2] : "");
  const std::string pluginPath = argc > 3 && argv[3][0] != '\0' ? argv[3] : KILN_BENCH_PLUGIN;
  const std::string sections = argc > 4 ? argv[4] : "fsta";
  std::string error;
  std::unique_ptr<kiln::host::GLContext> context = kiln::host::GLContext::create(&error);
  if (!context) {
    std::fprintf(stderr, "kiln-bench: no GL context: %s\n", error.c_str());
    return 1;
  }
  std::printf("GL: %s / %s; %d timed frames per row after %d warm-up frames\nplugin: %s\n\n",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)), frames, kWarmUpFrames,
              pluginPath.c_str());
  std::unique_ptr<kiln::host::Plugin> plugin;
  if (sections.find_first_of("fdta") != std::string::npos) {
    plugin = kiln::host::Plugin::load(pluginPath.substr(0, pluginPath.find(',')), &error);
    if (!plugin) {
      std::fprintf(stderr, "kiln-bench: cannot load %s: %s\n", pluginPath.c_str(), error.c_str());
      return 1;
    }
  }
  if (sections.find('i') != std::string::npos) {
    std::vector<std::unique_ptr<kiln::host::Plugin>> plugins;
    std::vector<std::string> names;
    for (size_t at = 0; at <= pluginPath.size();) {
      const size_t comma = std::min(pluginPath.find(',', at), pluginPath.size());
      const std::string path = pluginPath.substr(at, comma - at);
      at = comma + 1;
      if (path.empty()) continue;
      plugins.push_back(kiln::host::Plugin::load(path, &error));
      if (!plugins.back()) {
        std::fprintf(stderr, "kiln-bench: cannot load %s: %s\n", path.c_str(), error.c_str());
        return 1;
      }
      names.push_back(path);
    }
    inTurnRows(plugins, names, sizes, frames);
  }
  if (sections.find('f') != std::string::npos) frameRows(*plugin, sizes, frames);
  if (sections.find('d') != std::string::npos) defaultRows(*plugin, sizes, frames);
  if (sections.find('s') != std::string::npos) {
    fieldRows(sizes, frames);
    debrisRows(sizes, frames);
  }
  if (sections.find('t') != std::string::npos) textRows(*plugin, std::max(frames, 10));
  if (sections.find('a') != std::string::npos) allocationRows(*plugin, std::max(frames, 5));
  return 0;
}
