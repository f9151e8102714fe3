// kiln-soak: many frames of one instance through the strict host, with a
// parameter change every 50 frames and a GL re-initialise (the instance
// deleted and made again with the same settings) every so many frames.
// Before each re-initialise it samples the live GL objects and the heap in
// use; after the instance is gone, the GL objects must be back to the
// host's own, and the heap must stay flat after warm-up.
//
// Usage: kiln-soak PLUGIN [FRAMES] [REINIT_EVERY] [CHANGE_EVERY]
//        (defaults 10000, 1000, 50)
// The changes run through every combination in 20 changes; after that
// warm-up each heap sample is compared with the first one taken at the same
// point of the cycle.
// Exits 0 when every frame drew, the GL state contract held, no GL object
// outlived its instance and the heap stayed within the tolerance.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/gl.h"
#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"
#include "host/media/image_io.h"
#include "host/media/performer.h"

namespace {

using kiln::host::Image;
using kiln::host::Instance;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
// Heap growth allowed from the first sample after warm-up to any later one.
constexpr double kHeapToleranceMiB = 4.0;

// Names in use for one kind of GL object: names are probed upwards until a
// long run of unused ones past the highest seen so far.
int countNames(GLboolean (*isName)(GLuint), GLuint& highest) {
  int live = 0;
  const GLuint gap = 4096;
  for (GLuint name = 1; name <= highest + gap; ++name)
    if (isName(name)) {
      ++live;
      if (name > highest) highest = name;
    }
  return live;
}

// Every kind of GL object a plugin can make, counted in the current context.
struct ObjectCounter {
  GLuint highest[9] = {};
  int count() {
    // GLEW's entry points are pointers set at run time.
    GLboolean (*kinds[9])(GLuint) = {glIsTexture, glIsFramebuffer, glIsRenderbuffer,
                                     glIsBuffer,  glIsVertexArray, glIsProgram,
                                     glIsShader,  glIsQuery,       glIsSampler};
    int total = 0;
    for (int k = 0; k < 9; ++k) total += countNames(kinds[k], highest[k]);
    return total;
  }
};

double heapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// The setting changed at the n-th change, cycling through text, font, logo
// on and off, render scale and debris on and off.
void applyChange(Instance& instance, int n, const std::string& logo) {
  static const char* texts[] = {"PLAYING GAMES WITH ME", "ONE {LOGO} TWO THREE",
                                "A LONGER LINE OF LYRICS FOR THE WORD STRIP", "HELLO WORLD"};
  switch (n % 5) {
    case 0:
      instance.setParameterText("Text", texts[(n / 5) % 4]);
      break;
    case 1:
      instance.setParameter("Font", static_cast<float>((n / 5) % 4));
      break;
    case 2:
      instance.setParameterText("Logo", (n / 5) % 2 ? "" : logo);
      instance.setParameter("Logo_Place", static_cast<float>((n / 5) % 3));
      break;
    case 3:
      instance.setParameter("Render_Scale", static_cast<float>((n / 5) % 4));
      break;
    case 4:
      instance.setParameter("Material", (n / 5) % 2 ? 0.0f : static_cast<float>(2 + (n / 5) % 10));
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kiln-soak PLUGIN [FRAMES] [REINIT_EVERY] [CHANGE_EVERY]\n");
    return 2;
  }
  const std::string pluginPath = argv[1];
  const int frames = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int reinitEvery = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int changeEvery = argc > 4 ? std::atoi(argv[4]) : 50;
  if (frames < 1 || changeEvery < 1 || reinitEvery < changeEvery) {
    std::fprintf(stderr,
                 "kiln-soak: FRAMES and CHANGE_EVERY positive, REINIT_EVERY >= CHANGE_EVERY\n");
    return 2;
  }
  const int warmUp = std::max(reinitEvery, 20 * changeEvery);

  std::string error;
  auto context = kiln::host::GLContext::create(&error);
  if (!context) {
    std::fprintf(stderr, "kiln-soak: %s\n", error.c_str());
    return 1;
  }
  auto plugin = kiln::host::Plugin::load(pluginPath, &error);
  if (!plugin) {
    std::fprintf(stderr, "kiln-soak: %s\n", error.c_str());
    return 1;
  }
  plugin->setStrict(true);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kiln-soak-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string logo = (folder / "logo.png").string();
  Image logoPicture = kiln::host::renderPerformer(64, 48, 0.5);
  if (!kiln::host::writePng(logo, logoPicture, &error)) {
    std::fprintf(stderr, "kiln-soak: %s\n", error.c_str());
    return 1;
  }

  ObjectCounter objects;
  kiln::host::InputTexture input;
  if (!input.upload(kiln::host::renderPerformer(kWidth, kHeight, 0.0))) return 1;
  // The host's own objects: what must be left whenever no instance exists.
  const int hostObjects = objects.count();
  std::unique_ptr<Instance> instance;
  int changes = 0;
  auto makeInstance = [&]() {
    instance = Instance::create(*plugin, kWidth, kHeight, &error);
    if (!instance) return false;
    for (int n = 0; n < changes; ++n) applyChange(*instance, n, logo);
    return true;
  };

  int failedFrames = 0;
  int leakedReinits = 0;
  // First heap sample after warm-up at each point of the settings cycle: the
  // heap differs with the settings of the moment, so later samples are
  // compared with the first of the same point.
  std::map<int, double> firstHeapAt;
  double heapGrowth = 0;
  const auto start = std::chrono::steady_clock::now();
  std::printf("frame  gl-objects(live)  gl-objects(after delete)  heap-MiB  rss-MiB\n");
  if (!makeInstance()) {
    std::fprintf(stderr, "kiln-soak: %s\n", error.c_str());
    return 1;
  }
  for (int f = 1; f <= frames; ++f) {
    if (f % changeEvery == 0) applyChange(*instance, changes++, logo);
    if (!input.upload(kiln::host::renderPerformer(kWidth, kHeight, f / 60.0))) return 1;
    instance->setTime(f / 60.0);
    instance->setBeatInfo(120.0f, static_cast<float>(std::fmod(f / 120.0, 1.0)));
    if (!instance->process(&input)) ++failedFrames;

    if (f % reinitEvery == 0 || f == frames) {
      glFinish();
      const int live = objects.count();
      instance->close();
      instance.reset();
      glFinish();
      const int after = objects.count();
      if (after != hostObjects) ++leakedReinits;
      const double heap = heapMiB();
      if (f > warmUp) {
        const auto first = firstHeapAt.emplace(f % (20 * changeEvery), heap).first;
        heapGrowth = std::max(heapGrowth, heap - first->second);
      }
      std::printf("%5d  %16d  %24d  %8.1f  %7.1f\n", f, live, after, heap, residentMiB());
      std::fflush(stdout);
      if (f < frames && !makeInstance()) {
        std::fprintf(stderr, "kiln-soak: %s\n", error.c_str());
        return 1;
      }
    }
  }
  input.release();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const auto& violations = plugin->violations();
  std::printf(
      "frames %d in %.1f s (%.1f ms each), failed %d, GL state violations %zu, re-initialises "
      "leaving GL objects %d, heap growth after warm-up %.2f MiB\n",
      frames, seconds, 1000.0 * seconds / frames, failedFrames, violations.size(), leakedReinits,
      heapGrowth);
  for (size_t i = 0; i < violations.size() && i < 10; ++i)
    std::printf("  %s\n", violations[i].c_str());
  std::filesystem::remove_all(folder);
  const bool ok = failedFrames == 0 && violations.empty() && leakedReinits == 0 &&
                  heapGrowth <= kHeapToleranceMiB;
  std::printf("%s\n", ok ? "soak: flat" : "soak: FAILED");
  return ok ? 0 : 1;
}
