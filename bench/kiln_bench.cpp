// kiln-bench: the cost of a frame with debris on (96 pieces alive) against
// debris off, for an FXBase effect that shows its input, on the current GL
// implementation. Each frame is timed on the wall clock up to glFinish.
// Not a test: prints a Markdown table on standard output.
//
//   kiln-bench [frames] [WxH]   (default 60 timed frames per row, both sizes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "debris/debris_targets.h"
#include "framework/fx_base.h"
#include "host/gl_context.h"
#include "host/gl_surfaces.h"
#include "host/performer.h"

namespace {

class BenchEffect : public FXBase {
 public:
  BenchEffect() {
    registerEffect("\nvoid main()\n{\n    fragColor = safePM(texture(inputTexture, i_uv));\n}\n",
                   true, 0, 0);
  }
  void set(const char* name, float value) { GetParam(std::string(name))->SetFloat(value); }
  const kiln::debris::DebrisSystem& debris() const { return debrisStage(); }
};

// 96 living pieces spread over the frame at the middle of their lives, with
// the sizes, speeds and depths of "Fragment" debris; written before every
// frame so that every frame draws all of them.
void fillWithPieces(const kiln::debris::DebrisTargets& targets) {
  using kiln::debris::kPieceCount;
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

struct Result {
  double meanMs = 0.0;
  double medianMs = 0.0;
};

Result measure(int width, int height, bool debrisOn, int frames) {
  const FFGLViewportStruct viewport = {0, 0, static_cast<uint32_t>(width),
                                       static_cast<uint32_t>(height)};
  BenchEffect fx;
  kiln::host::InputTexture input;
  kiln::host::HostFramebuffer output;
  Result r;
  if (fx.InitGL(&viewport) != FF_SUCCESS || !output.ensure(width, height)) {
    std::fprintf(stderr, "kiln-bench: cannot set up %dx%d\n", width, height);
    return r;
  }
  fx.set("Material", debrisOn ? 2.0f : 0.0f);  // "Fragment" or "None"
  fx.set("Render_Scale", 1.0f);                // "Full"

  std::vector<double> ms;
  const int warmUp = 5;
  double t = 10.0;
  for (int n = 0; n < warmUp + frames; ++n) {
    t += 1.0 / 60.0;
    if (!input.upload(kiln::host::renderPerformer(width, height, t))) break;
    FFGLTextureStruct texture = input.ffgl();
    FFGLTextureStruct* inputs[] = {&texture};
    ProcessOpenGLStruct record{1, inputs, output.id()};
    if (debrisOn && fx.debris().ready()) fillWithPieces(fx.debris().targets());
    output.bind();
    output.clear();
    glFinish();
    fx.SetTime(t);
    const auto start = std::chrono::steady_clock::now();
    fx.ProcessOpenGL(&record);
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    if (n >= warmUp) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  fx.DeInitGL();
  input.release();
  output.release();
  if (ms.empty()) return r;
  for (double v : ms) r.meanMs += v;
  r.meanMs /= static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  r.medianMs = ms[ms.size() / 2];
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const std::string only = argc > 2 ? argv[2] : "";
  std::string error;
  std::unique_ptr<kiln::host::GLContext> context = kiln::host::GLContext::create(&error);
  if (!context) {
    std::fprintf(stderr, "kiln-bench: no GL context: %s\n", error.c_str());
    return 1;
  }
  std::printf("GL: %s / %s\n\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  std::printf("| Size | Debris | Mean ms/frame | Median ms/frame |\n|---|---|---|---|\n");
  for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}}) {
    if (!only.empty() && only != std::to_string(w) + "x" + std::to_string(h)) continue;
    double off = 0.0;
    for (bool on : {false, true}) {
      const Result r = measure(w, h, on, frames);
      std::printf("| %dx%d | %s | %.1f | %.1f |\n", w, h, on ? "on, 96 pieces" : "off", r.meanMs,
                  r.medianMs);
      if (!on) off = r.medianMs;
      if (on && off > 0.0)
        std::printf("| %dx%d | debris share | %.1f | %.0f %% |\n", w, h, r.medianMs - off,
                    100.0 * (r.medianMs - off) / r.medianMs);
      std::fflush(stdout);
    }
  }
  return 0;
}
