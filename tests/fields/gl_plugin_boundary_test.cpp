// The frame pipeline driven through plugMain by the headless host in strict
// mode: every call must hand the GL state back as the host gave it, with the
// stabiliser, the reveal history, the scaled output and the blit in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gl_support.h"
#include "host/core/plugin_host.h"

namespace kiln::fields::testing {
namespace {

using GlPipelineBoundary = kiln::testing::GlTest;

host::Image gradient(int w, int h) {
  host::Image picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[0] = static_cast<uint8_t>(255 * x / (w - 1));
      p[1] = static_cast<uint8_t>(255 * y / (h - 1));
      p[2] = 90;
      p[3] = 255;
    }
  return picture;
}

TEST_F(GlPipelineBoundary, StrictHostFramesGiveBackTheInputWithoutStateViolations) {
  std::string error;
  std::unique_ptr<host::Plugin> plugin = host::Plugin::load(KILN_PIPELINE_PLUGIN, &error);
  ASSERT_TRUE(plugin) << error;
  plugin->setStrict(true);
  std::unique_ptr<host::Instance> instance = host::Instance::create(*plugin, 64, 48, &error);
  ASSERT_TRUE(instance) << error;

  const host::Image picture = gradient(64, 48);
  host::InputTexture input;
  ASSERT_TRUE(input.upload(picture, 128, 64));  // visible part of a larger texture

  struct Case {
    const char* what;
    float renderScale, motionMode, material;
    int tolerance;
  };
  double time = 1.0;
  for (const Case& c :
       {Case{"full", 1.0f, 0.0f, 0.0f, 1}, Case{"50% with motion", 3.0f, 1.0f, 0.0f, 4},
        Case{"debris wish", 1.0f, 0.0f, 1.0f, 1}}) {
    ASSERT_TRUE(instance->setParameter("Render_Scale", c.renderScale)) << c.what;
    ASSERT_TRUE(instance->setParameter("Motion_Mode", c.motionMode)) << c.what;
    ASSERT_TRUE(instance->setParameter("Material", c.material)) << c.what;
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(instance->setTime(time += 1.0 / 60.0));
      ASSERT_TRUE(instance->setBeatInfo(120.0f, static_cast<float>(frame) / 3.0f));
      ASSERT_TRUE(instance->process(&input)) << c.what;
    }
    const host::Image result = instance->readOutput();
    for (auto [x, y] : {std::pair{10, 10}, {32, 24}, {50, 40}}) {
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(result.pixel(x, y)[ch], picture.pixel(x, y)[ch], c.tolerance)
            << c.what << " at " << x << "," << y << " channel " << ch;
    }
  }
  EXPECT_FALSE(instance->process(nullptr)) << "no input texture";
  instance->close();
  input.release();
  EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
}

}  // namespace
}  // namespace kiln::fields::testing
