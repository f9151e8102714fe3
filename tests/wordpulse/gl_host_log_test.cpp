// What the plugin says reaches the host's log function (the host library
// hands one over at load): each cause once per instance however many frames
// show it, also when the cause is found on the background thread, and the
// opaque-input hint after about a second of input without transparency.
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/media/performer.h"
#include "host_clock_fixture.h"
#include "scoped.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;
using host::Plugin;

size_t countIn(const std::vector<std::string>& lines, const std::string& what) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.find(what) != std::string::npos;
  return n;
}

class GlHostLog : public HostClockTest {
 protected:
  void SetUp() override {
    HostClockTest::SetUp();
    Plugin::takeLog();
  }

  // Frames at kFps from time `start`; the log lines of each frame go to
  // `lines`, and `firstFrame` is the frame whose call brought a line holding
  // `watch` (-1: none).
  void frames(host::Instance& instance, const Image& picture, int count, double start,
              std::vector<std::string>& lines, const std::string& watch = {},
              int* firstFrame = nullptr) {
    for (int f = 0; f < count; ++f) {
      const double t = start + f / kFps;
      ASSERT_TRUE(input.upload(picture.empty() ? host::renderPerformer(kW, kH, t) : picture));
      ASSERT_TRUE(instance.setTime(t));
      ASSERT_TRUE(instance.setBeatInfo(120.0f, static_cast<float>(std::fmod(t / 2.0, 1.0))));
      ASSERT_TRUE(instance.process(&input));
      for (std::string& line : Plugin::takeLog()) {
        if (firstFrame != nullptr && *firstFrame < 0 && !watch.empty() &&
            line.find(watch) != std::string::npos)
          *firstFrame = f;
        lines.push_back(std::move(line));
      }
    }
  }

  static constexpr int kW = 64, kH = 36;
  static constexpr double kFps = 30.0;
};

// Causes of messages, each set up on a fresh instance and shown for many
// frames: one line each. The logo is decoded on the background thread, so
// its frames leave it time to come back.
TEST_F(GlHostLog, EachCauseReachesTheHostOncePerInstance) {
  kiln::testing::TempDir dir;
  std::ofstream(dir.path() / "picture.png", std::ios::binary) << "#?RADIANCE\nnot a picture\n";
  std::string longLyric;
  for (int i = 0; i < 5000; ++i) longLyric += "LA ";
  const struct {
    const char* what;
    const char* parameter;
    std::string value;
    std::string message;
  } causes[] = {
      {"lyric past 4096 steps", "Text", longLyric, "the lyric is longer than 65536 bytes"},
      {"missing logo", "Logo", (dir.path() / "missing.png").string(),
       "missing.png cannot be read; no logo is shown"},
      {"HDR named .png", "Logo", (dir.path() / "picture.png").string(),
       "picture.png is no PNG, JPEG, BMP, TGA or GIF picture"},
  };
  for (const auto& cause : causes) {
    SCOPED_TRACE(cause.what);
    std::vector<std::string> lines;
    for (int copy = 0; copy < 2; ++copy) {
      auto instance = makeInstance(kW, kH);
      ASSERT_TRUE(instance);
      ASSERT_TRUE(instance->setParameterText(cause.parameter, cause.value));
      for (int round = 0; round < 40 && countIn(lines, cause.message) < copy + 1u; ++round) {
        frames(*instance, Image(), 2, 1.0 + round / 15.0, lines);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      frames(*instance, Image(), 10, 4.0, lines);  // and no more of it
      instance->close();
      for (std::string& line : Plugin::takeLog()) lines.push_back(std::move(line));
    }
    // Once for each of the two instances.
    EXPECT_EQ(countIn(lines, cause.message), 2u) << ::testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("Kiln", 0), 0u) << line;
  }
}

// "Debris" moved while "Material" is "None" (the default, which draws no
// debris) is pointed out once; with a material it is not.
TEST_F(GlHostLog, DebrisMovedWithoutAMaterialIsPointedOutOnce) {
  const std::string hint = "\"Debris\" does nothing while \"Material\" is \"None\"";
  const host::ParameterInfo& material = info("Material");
  ASSERT_GT(material.options.size(), 2u);
  for (const bool withMaterial : {false, true}) {
    SCOPED_TRACE(withMaterial ? "Fragment" : "None");
    auto instance = makeInstance(kW, kH);
    ASSERT_TRUE(instance);
    if (withMaterial) {
      ASSERT_TRUE(instance->setParameter("Material", material.options[2].value));
    }
    std::vector<std::string> lines;
    frames(*instance, Image(), 2, 1.0, lines);
    EXPECT_EQ(countIn(lines, hint), 0u) << "said before the host moved it";
    for (const float debris : {0.8f, 0.5f, 0.9f}) {
      ASSERT_TRUE(instance->setParameter("Debris", debris));
      frames(*instance, Image(), 2, 2.0 + debris, lines);
    }
    instance->close();
    EXPECT_EQ(countIn(lines, hint), withMaterial ? 0u : 1u) << ::testing::PrintToString(lines);
  }
}

// An input with no transparency while "Mask_Source" is "Alpha": one hint
// after about a second, none before it, none when the input then has
// transparency, and none at all with "Luma Key" or a keyed performer.
TEST_F(GlHostLog, AnOpaqueInputIsReportedAfterAboutASecond) {
  const std::string hint = "the input has no transparency";
  Image opaque(kW, kH);
  for (size_t i = 0; i < opaque.rgba.size(); i += 4) {
    opaque.rgba[i] = 90, opaque.rgba[i + 1] = 120, opaque.rgba[i + 2] = 60;
    opaque.rgba[i + 3] = 255;
  }
  {
    auto instance = makeInstance(kW, kH);
    ASSERT_TRUE(instance);
    std::vector<std::string> lines;
    int first = -1;
    frames(*instance, opaque, 75, 1.0, lines, hint, &first);
    frames(*instance, Image(), 30, 4.0, lines);  // the keyed performer
    frames(*instance, opaque, 60, 6.0, lines);   // opaque again: said already
    instance->close();
    EXPECT_EQ(countIn(lines, hint), 1u) << ::testing::PrintToString(lines);
    // The mask's warm-up (two frames), then a look every quarter second: the
    // first and the fifth are a second apart, and a copy is read a frame later.
    EXPECT_GE(first, 30) << "reported before a second had passed";
    EXPECT_LE(first, 45);
    if (!lines.empty()) {
      EXPECT_NE(lines.front().find("\"Luma Key\""), std::string::npos);
    }
  }
  {
    SCOPED_TRACE("Luma Key");
    const host::ParameterInfo& source = info("Mask_Source");
    ASSERT_EQ(source.options.size(), 2u);
    auto instance = makeInstance(kW, kH);
    ASSERT_TRUE(instance->setParameter("Mask_Source", source.options[1].value));
    std::vector<std::string> lines;
    frames(*instance, opaque, 60, 1.0, lines);
    instance->close();
    EXPECT_EQ(countIn(lines, hint), 0u);
  }
  {
    SCOPED_TRACE("keyed performer");
    auto instance = makeInstance(kW, kH);
    std::vector<std::string> lines;
    frames(*instance, Image(), 60, 1.0, lines);
    instance->close();
    EXPECT_EQ(countIn(lines, hint), 0u);
  }
}

}  // namespace
}  // namespace kiln::wordpulse::testing
