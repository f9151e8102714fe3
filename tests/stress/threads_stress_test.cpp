// Two host threads, each with its own GL context and two instances, render
// at the same time while they change "Text", "Font" and "Logo" at different
// frames; one thread deletes an instance while the other renders. The
// process-wide caches (programs, fonts, glyphs, logos, target pool) are
// shared by both. Run under ThreadSanitizer by scripts/sanitize.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"
#include "host/media/image_io.h"
#include "host/media/performer.h"
#include "scoped.h"

namespace kiln::stress {
namespace {

using host::Image;
using host::Instance;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 24;

// A flat square logo picture of one colour.
Image logoPicture(uint8_t r, uint8_t g, uint8_t b) {
  Image img(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = img.pixel(x, y);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 255;
    }
  return img;
}

struct Shared {
  host::Plugin* plugin = nullptr;
  std::vector<std::string> logos;
  std::atomic<int> otherRendering{0};  // frames thread 1 has drawn
  std::atomic<bool> deleted{false};    // thread 0 has deleted its instance
};

// What one thread saw; checked on the main thread.
struct Outcome {
  std::string error;
  int frames = 0;
  int failedFrames = 0;
  Image last;  // the surviving first instance's frame with the common settings
};

void runThread(int id, Shared& shared, Outcome& out) {
  std::unique_ptr<host::GLContext> context = host::GLContext::create(&out.error);
  if (!context) return;
  host::InputTexture input;
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < 2; ++i) {
    auto instance = Instance::create(*shared.plugin, kWidth, kHeight, &out.error);
    if (!instance) return;
    instances.push_back(std::move(instance));
  }
  const char* texts[] = {"ONE TWO", "THREE {LOGO} FOUR", "FIVE SIX SEVEN", ""};
  for (int f = 0; f < kFrames; ++f) {
    // Thread 0 deletes its second instance once thread 1 is rendering, and
    // goes on while thread 1 keeps rendering.
    if (id == 0 && f == kFrames / 2) {
      while (shared.otherRendering.load() < kFrames / 4) std::this_thread::yield();
      instances[1]->close();
      instances.pop_back();
      shared.deleted = true;
    }
    if (!input.upload(host::renderPerformer(kWidth, kHeight, 0.05 * f))) {
      out.error = "input upload failed";
      return;
    }
    for (size_t i = 0; i < instances.size(); ++i) {
      Instance& instance = *instances[i];
      const int k = f + static_cast<int>(i) * 3 + id * 5;  // each changes at its own frames
      if (k % (5 + id) == 0) instance.setParameterText("Text", texts[(k / 5) % 4]);
      if (k % (7 + id) == 0) instance.setParameter("Font", static_cast<float>((k / 7) % 4));
      if (k % (9 + 2 * id) == 0) {
        const std::string logo = (k / 9) % 3 == 2 ? "" : shared.logos[(k / 9 + id) % 2];
        instance.setParameterText("Logo", logo);
      }
      instance.setTime(0.02 * f);
      instance.setBeatInfo(120.0f, static_cast<float>(f % 20) / 20.0f);
      ++out.frames;
      if (!instance.process(&input)) ++out.failedFrames;
    }
    if (id == 1) ++shared.otherRendering;
  }
  // Thread 1 goes on rendering until the deletion has happened.
  while (id == 1 && !shared.deleted)
    if (!instances[0]->process(&input)) ++out.failedFrames;

  // Both threads end with the same settings: the same picture. One word
  // without punch and the logo in a corner, so that the beat (which may have
  // paused while a thread waited) does not matter.
  Instance& first = *instances[0];
  first.setParameterText("Text", "SAME");
  first.setParameter("Font", 1.0f);
  first.setParameter("Punch", 0.0f);
  first.setParameter("Logo_Place", 2.0f);
  // Neither body shift nor edge easing: their history differs per thread.
  first.setParameter("Inertia", 0.0f);
  first.setParameter("Edge_Smooth", 0.0f);
  first.setParameterText("Logo", shared.logos[0]);
  first.setTime(50.0);
  first.setBeatInfo(120.0f, 0.3f);
  input.upload(host::renderPerformer(kWidth, kHeight, 0.0));
  // The logo is looked for again after a while; two frames bring it in.
  for (int i = 0; i < 2; ++i)
    if (!first.process(&input)) ++out.failedFrames;
  out.last = first.readOutput();

  for (auto& instance : instances) instance->close();
  input.release();
}

TEST(Threads, TwoContextsRenderChangeAndDeleteAtTheSameTime) {
  testing::TempDir folder;
  ASSERT_FALSE(folder.str().empty());
  std::string error;
  Shared shared;
  for (int i = 0; i < 2; ++i) {
    const std::string path = folder / ("logo" + std::to_string(i) + ".png");
    ASSERT_TRUE(host::writePng(path, logoPicture(i ? 0 : 255, 200, i ? 255 : 0), &error)) << error;
    shared.logos.push_back(path);
  }
  std::unique_ptr<host::Plugin> plugin = host::Plugin::load(KILN_WORDPULSE_PLUGIN, &error);
  ASSERT_TRUE(plugin) << error;
  shared.plugin = plugin.get();

  Outcome outcomes[2];
  std::thread first(runThread, 0, std::ref(shared), std::ref(outcomes[0]));
  std::thread second(runThread, 1, std::ref(shared), std::ref(outcomes[1]));
  first.join();
  second.join();

  for (const Outcome& o : outcomes) {
    EXPECT_EQ(o.error, "");
    EXPECT_GT(o.frames, kFrames);
    EXPECT_EQ(o.failedFrames, 0);
    ASSERT_FALSE(o.last.empty());
  }
  // The same settings draw the same picture in both contexts.
  const Image& a = outcomes[0].last;
  const Image& b = outcomes[1].last;
  ASSERT_EQ(a.rgba.size(), b.rgba.size());
  int differing = 0, worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    const int d = std::abs(a.rgba[i] - b.rgba[i]);
    differing += d > 0;
    worst = std::max(worst, d);
  }
  EXPECT_EQ(differing, 0) << "worst " << worst;
  int lit = 0;
  for (size_t i = 3; i < outcomes[0].last.rgba.size(); i += 4) lit += outcomes[0].last.rgba[i] > 0;
  EXPECT_GT(lit, 100);
}

}  // namespace
}  // namespace kiln::stress
