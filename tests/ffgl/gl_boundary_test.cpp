// The plugin shell on llvmpipe, driven through plugMain by our host with
// strict state checks after every call.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixture_effect.h"
#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"
#include "scoped.h"

namespace {

using kiln::host::Image;
using kiln::host::InputTexture;
using kiln::host::Instance;
using kiln::host::Plugin;

// The context and the plugin are made once and shared by the suite through static pointers, while
// each test makes its own instance. Strict mode makes the plugin object collect violations as
// calls are made, and TearDown turns what was collected into test failures, so a test can fail
// without one of its own assertions failing.
class GlBoundary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    kiln::host::GLContext::Options options;
    options.debug = true;
    // release() passes ownership to the static pointer, so TearDownTestSuite has to delete it.
    context = kiln::host::GLContext::create(options, &error).release();
    ASSERT_NE(context, nullptr) << error;
    plugin = Plugin::load(KILN_FIXTURE_PLUGIN, &error).release();
    ASSERT_NE(plugin, nullptr) << error;
    plugin->setStrict(true);
  }
  static void TearDownTestSuite() {
    // Reverse order of creation, so the context outlives the plugin. After a failed setup the
    // pointers may be null, which delete accepts.
    delete plugin;
    delete context;
  }
  void SetUp() override {
    ASSERT_TRUE(context->makeCurrent());
    // The list lives on the shared plugin; clearing it keeps one test's violations from being
    // charged to the next.
    plugin->clearViolations();
  }
  void TearDown() override {
    for (const std::string& v : plugin->violations()) ADD_FAILURE() << v;
  }

  // Uses EXPECT because a fatal ASSERT cannot return from a function with a result. The caller may
  // get null and must check before using it.
  std::unique_ptr<Instance> Make(int w, int h) {
    std::string error;
    auto instance = Instance::create(*plugin, w, h, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  static kiln::host::GLContext* context;
  static Plugin* plugin;
};
kiln::host::GLContext* GlBoundary::context = nullptr;
Plugin* GlBoundary::plugin = nullptr;

Image Gradient(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.pixel(x, y);
      // Red and green run over the full 0 to 255: with w = 16, x = 1 gives 17 and x = 15 gives
      // 255. Both sizes must be at least 2, or the division is by zero.
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = uint8_t((x * 7 + y * 13) & 0xff);
      p[3] = 255;
    }
  return img;
}

TEST_F(GlBoundary, PassThroughDrawsTheVisibleInputExactly) {
  auto instance = Make(16, 12);
  ASSERT_TRUE(instance);
  ASSERT_TRUE(instance->setParameter(1, 0.0f));  // Mode: pass-through
  Image input = Gradient(16, 12);
  InputTexture texture;
  // The 16 x 12 picture sits in a 32 x 16 texture, so maxUV is (0.5, 0.75). Sampling without that
  // scale would pull in the padding and break the exact comparison.
  ASSERT_TRUE(texture.upload(input, 32, 16));  // padded: maxUV must be used
  // The second pass shows that drawing still works with the state the first one left.
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(instance->process(&texture));
    Image out = instance->readOutput();
    ASSERT_EQ(out.width, 16);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(out.pixel(x, y)[c], input.pixel(x, y)[c]) << x << "," << y << " ch " << c;
  }
  texture.release();
  instance->close();
}

TEST_F(GlBoundary, UniformsCarryParametersFrameAndBeat) {
  auto instance = Make(8, 8);
  ASSERT_TRUE(instance);
  Image input = Gradient(8, 8);
  InputTexture texture;
  ASSERT_TRUE(texture.upload(input));
  // Mode is left at its default of 1, which draws the uniforms. 0.6 in an 8-bit channel is 153.
  ASSERT_TRUE(instance->setParameter(0, 1.2f));  // Amount → r = 0.6
  for (int frame = 1; frame <= 3; ++frame) {
    // Sent before the last frame alone, so frames 1 and 2 show the default tempo and frame 3 the
    // new one.
    if (frame == 3) {
      ASSERT_TRUE(instance->setBeatInfo(140.0f, 0.25f));
    }
    ASSERT_TRUE(instance->process(&texture));
    const Image output = instance->readOutput();
    const uint8_t* p = output.pixel(4, 4);
    EXPECT_NEAR(p[0], 153, 1);
    EXPECT_EQ(p[1], frame) << "the first frame sees frame 1";
    EXPECT_NEAR(p[2], frame == 3 ? 140 : 120, 1) << "bpm defaults to 120";
  }
  texture.release();
  instance->close();
}

TEST_F(GlBoundary, FrameWithoutInputFailsAndInstanceKeepsWorking) {
  auto instance = Make(8, 8);
  ASSERT_TRUE(instance);
  EXPECT_FALSE(instance->process(nullptr));
  InputTexture texture;
  ASSERT_TRUE(texture.upload(Gradient(8, 8)));
  EXPECT_TRUE(instance->process(&texture));
  texture.release();
  instance->close();
}

TEST_F(GlBoundary, BrokenShaderFailsInstantiationWithTheLoggedPrefix) {
  std::unique_ptr<Instance> instance;
  std::string out;
  {
    // The effect's constructor reads the variable, so it must be set before create. The block ends
    // before the healthy instance is made, whose constructor reads it again.
    kiln::testing::ScopedEnv broken("KILN_FIXTURE_BROKEN", std::string("1"));
    // Drops earlier lines, so a prefix found below comes from this instantiation.
    Plugin::takeLog();
    std::string error;
    instance = Instance::create(*plugin, 8, 8, &error);
    // The host's log function has it, as the instantiation returns.
    for (const std::string& line : Plugin::takeLog()) out += line;
  }
  // Left in the list, that report would fail the test in TearDown.
  plugin->clearViolations();  // the driver reports the compile error through KHR_debug too
  EXPECT_EQ(instance, nullptr);
  EXPECT_NE(out.find("Fragment Shader error: "), std::string::npos) << out;
  auto healthy = Make(8, 8);  // the host carries on
  ASSERT_TRUE(healthy);
  healthy->close();
}

// GL deinitialise and initialise inside one object: parameters survive and
// the program comes back.
TEST_F(GlBoundary, GlTeardownAndReinitialiseKeepParameterValues) {
  // Built directly in the test, not through the loaded plugin; the context made current in SetUp
  // serves its GL calls.
  kiln::testing::FixtureEffect effect;
  FFGLViewportStruct viewport = {0, 0, 8, 8};
  ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
  ASSERT_EQ(effect.SetFloatParameter(0, 1.6f), FF_SUCCESS);
  ASSERT_EQ(effect.SetTextParameter(2, "kept"), FF_SUCCESS);
  ASSERT_EQ(effect.DeInitGL(), FF_SUCCESS);
  // The unsigned literal picks the lookup by index; the lookup by name takes a string.
  EXPECT_EQ(effect.GetParam(0u)->GetValue(), 1.6f);
  ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
  EXPECT_EQ(effect.GetParam(2u)->GetText(), "kept");
  EXPECT_EQ(effect.DeInitGL(), FF_SUCCESS);
}

}  // namespace
