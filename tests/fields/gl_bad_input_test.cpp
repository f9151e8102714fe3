// The frame pipeline under bad input and driver trouble: field targets or
// optional targets that cannot be made, optional programs that do not
// compile, a 1 x 1 viewport and a host that resizes every frame. Frames are
// drawn where they can be, failures are retried or kept off as the pipeline
// promises, and no GL object is left behind.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ffgl/plugin_log.h"
#include "ffgl/program.h"
#include "gl_faults.h"
#include "gl_support.h"
#include "host/core/plugin_host.h"
#include "host_rig.h"
#include "test_effect.h"

namespace kiln::fields::testing {
namespace {

using kiln::testing::TestEffect;

constexpr int kW = 32;
constexpr int kH = 24;

class GlBadInput : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    faults.emplace();  // after GLEW has loaded the entry points it wraps
    ASSERT_TRUE(rig.open(kW, kH, picture()));
    ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  }
  void TearDown() override {
    fx.DeInitGL();
    rig.release();
    faults.reset();
  }
  // Opaque colour ramps: the test effect shows the input, so every drawn
  // frame must give it back.
  static host::Image picture() {
    host::Image p(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* px = p.pixel(x, y);
        px[0] = static_cast<uint8_t>(8 * x);
        px[1] = static_cast<uint8_t>(10 * y);
        px[2] = 90;
        px[3] = 255;
      }
    return p;
  }
  // Whether the last frame shows the input (within the upscale's rounding).
  bool showsTheInput(int tolerance) const {
    const host::Image out = rig.read(), in = picture();
    for (size_t i = 0; i < out.rgba.size(); ++i)
      if (std::abs(out.rgba[i] - in.rgba[i]) > tolerance) {
        ADD_FAILURE() << "byte " << i << " (pixel " << i / 4 % kW << "," << i / 4 / kW << ") is "
                      << int(out.rgba[i]) << ", input " << int(in.rgba[i]);
        return false;
      }
    return true;
  }

  kiln::testing::HostRig rig;
  TestEffect fx;
  std::optional<GlFaults> faults;
};

TEST_F(GlBadInput, MissingFieldTargetsFailTheFrameAndTheNextFrameRetries) {
  faults->refuseFramebuffers(true);
  EXPECT_EQ(rig.frame(fx), FF_FAIL);
  EXPECT_FALSE(fx.maskFieldPass().targetsExist());
  EXPECT_FALSE(fx.physicsFieldPass().targetsExist());
  EXPECT_FALSE(fx.bodySpringPass().targetsExist());
  faults->refuseFramebuffers(false);
  ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  EXPECT_TRUE(showsTheInput(1));

  // The same when a new viewport asks for a new grid.
  const FFGLViewportStruct tall{0, 0, kH, kW};
  ASSERT_EQ(fx.Resize(&tall), FF_SUCCESS);
  faults->refuseFramebuffers(true);
  EXPECT_EQ(rig.frame(fx), FF_FAIL);
  faults->refuseFramebuffers(false);
  ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  EXPECT_EQ(fx.maskFieldPass().gridSize(), (Size{480, fieldHeightFor(kH, kW)}));
}

TEST_F(GlBadInput, MissingOptionalTargetsSkipTheirStageForOneFrame) {
  struct Case {
    const char* what;
    const char* param;
    float value, off;
    bool (*present)(const TestEffect&);
    int tolerance;  // once the stage runs (the half-size upscale blurs the border)
  };
  const Case cases[] = {
      {"scaled output", "Render_Scale", 3.0f, 1.0f,
       [](const TestEffect& e) { return !e.scaledOutputTarget().isEmpty(); }, 6},
      {"stabilised input", "Scope", 1.0f, 0.0f,
       [](const TestEffect& e) { return e.inputStabiliser().latestStabilised().IsValid(); }, 1},
      {"reveal history", "Motion_Mode", 1.0f, 0.0f,
       [](const TestEffect& e) { return e.inputStabiliser().revealTexture() != 0; }, 1},
  };
  // Start with every optional stage off: full frame, no motion, full size.
  fx.set("Scope", 0.0f);
  fx.set("Render_Scale", 1.0f);
  ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  for (const Case& c : cases) {
    fx.set(c.param, c.value);
    faults->refuseFramebuffers(true);
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    EXPECT_FALSE(c.present(fx)) << c.what;
    EXPECT_TRUE(showsTheInput(1)) << c.what;
    faults->refuseFramebuffers(false);
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    EXPECT_TRUE(c.present(fx)) << c.what << " on the next frame";
    EXPECT_TRUE(showsTheInput(c.tolerance)) << c.what;
    fx.set(c.param, c.off);
  }
}

// An effect naming `region` every frame, whose region code (an identity
// swizzle) leaves every pixel as the input has it.
kiln::testing::TestEffectOptions regionalOptions(kiln::framework::FrameBox region) {
  kiln::testing::TestEffectOptions options;
  options.source =
      "\nvoid main()\n{\n    fragColor = texture(inputTexture, i_uv);\n"
      "#if FX_LIVE_REGION\n    fragColor = fragColor.bgra.bgra;\n#endif\n}\n";
  options.region = region;
  return options;
}

// When the program for the rest of the frame (the one without the region
// code) does not compile, the frame is drawn whole by the frame's program,
// and so is every later frame until the GL teardown.
TEST_F(GlBadInput, AFailedProgramForTheRestDrawsFramesWholeUntilTeardown) {
  const kiln::testing::TestEffectOptions options = regionalOptions({0.25f, 0.25f, 0.5f, 0.75f});
  TestEffect regional(options);
  ASSERT_EQ(regional.InitGL(&rig.viewport), FF_SUCCESS);
  ASSERT_EQ(rig.frame(regional), FF_SUCCESS);
  EXPECT_EQ(regional.lastMainParts(), 5);  // the region and four around it
  EXPECT_TRUE(showsTheInput(1));

  // Broken, at a frame whose region is the small one or the whole frame
  // (which already makes the program for the rest): the failure shows in
  // that frame, and the frames after it, the small region's, are drawn whole.
  for (const kiln::framework::FrameBox first :
       {*options.region, kiln::framework::FrameBox{0.0f, 0.0f, 1.0f, 1.0f}}) {
    SCOPED_TRACE(first.x1);
    regional.DeInitGL();
    ASSERT_EQ(regional.InitGL(&rig.viewport), FF_SUCCESS);
    regional.setRegion(first);
    faults->breakShadersContaining("#define FX_LIVE_REGION 0");
    kiln::log::Scope fresh(std::make_shared<kiln::log::Channel>());  // says the cause anew
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(rig.frame(regional), FF_SUCCESS);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Fragment Shader error: "),
              std::string::npos);
    EXPECT_EQ(regional.lastMainParts(), 1);
    EXPECT_TRUE(showsTheInput(1));
    faults->breakShadersContaining("");
    regional.setRegion(options.region);
    ASSERT_EQ(rig.frame(regional), FF_SUCCESS);
    EXPECT_EQ(regional.lastMainParts(), 1);
    EXPECT_TRUE(showsTheInput(1));
  }

  regional.DeInitGL();
  ASSERT_EQ(regional.InitGL(&rig.viewport), FF_SUCCESS);
  ASSERT_EQ(rig.frame(regional), FF_SUCCESS);
  EXPECT_EQ(regional.lastMainParts(), 5);
  EXPECT_TRUE(showsTheInput(1));
  regional.DeInitGL();
}

// The frame that first draws in parts compiles nothing when an earlier frame
// of the same settings named a region taking the whole frame.
TEST_F(GlBadInput, AWholeFrameRegionMakesTheProgramForTheRestAhead) {
  TestEffect regional(regionalOptions({0.0f, 0.0f, 1.0f, 1.0f}));
  ASSERT_EQ(regional.InitGL(&rig.viewport), FF_SUCCESS);
  ASSERT_EQ(rig.frame(regional), FF_SUCCESS);
  EXPECT_EQ(regional.lastMainParts(), 1);
  EXPECT_TRUE(showsTheInput(1));
  const size_t programs = ffglex::ProgramCacheSize();
  regional.setRegion(kiln::framework::FrameBox{0.25f, 0.25f, 0.5f, 0.75f});
  ASSERT_EQ(rig.frame(regional), FF_SUCCESS);
  EXPECT_EQ(regional.lastMainParts(), 5);
  EXPECT_TRUE(showsTheInput(1));
  EXPECT_EQ(ffglex::ProgramCacheSize(), programs) << "the rest's program was compiled late";
  regional.DeInitGL();
}

TEST_F(GlBadInput, FailedOptionalProgramsStayOffUntilTeardown) {
  struct Case {
    const char* what;
    const char* marker;  // a line only that program's text has
    const char* param;
    float value;
    bool (*on)(const TestEffect&);
    bool (*failed)(const TestEffect&);
    float off;
    int tolerance;  // once the stage runs
  };
  const Case cases[] = {
      {"blit", "uniform sampler2D src;", "Render_Scale", 3.0f,
       [](const TestEffect& e) { return !e.scaledOutputTarget().isEmpty(); },
       [](const TestEffect& e) { return e.blit().failed(); }, 1.0f, 6},
      {"reveal history", "uniform sampler2D histTex;", "Motion_Mode", 1.0f,
       [](const TestEffect& e) { return e.inputStabiliser().revealTexture() != 0; },
       [](const TestEffect& e) { return e.inputStabiliser().revealFailed(); }, 0.0f, 1},
  };
  for (const Case& c : cases) {
    fx.set(c.param, c.value);
    faults->breakShadersContaining(c.marker);
    kiln::log::Scope fresh(std::make_shared<kiln::log::Channel>());  // says each cause anew
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos) << c.what;
    EXPECT_TRUE(c.failed(fx)) << c.what;
    EXPECT_FALSE(c.on(fx)) << c.what;
    EXPECT_TRUE(showsTheInput(1)) << c.what;

    // Even with a working driver the stage stays off ...
    faults->breakShadersContaining("");
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    EXPECT_FALSE(c.on(fx)) << c.what;
    // ... until GL teardown clears the failure.
    fx.DeInitGL();
    ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
    EXPECT_FALSE(c.failed(fx)) << c.what;
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    EXPECT_TRUE(c.on(fx)) << c.what;
    EXPECT_TRUE(showsTheInput(c.tolerance)) << c.what;
    fx.set(c.param, c.off);
  }
}

// ---- through the FFGL boundary in strict mode ----

class GlStrictHost : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    std::string error;
    plugin = host::Plugin::load(KILN_PIPELINE_PLUGIN, &error);
    ASSERT_TRUE(plugin) << error;
    plugin->setStrict(true);
  }
  void TearDown() override {
    input.release();
    if (plugin) {
      EXPECT_TRUE(plugin->violations().empty()) << ::testing::PrintToString(plugin->violations());
    }
  }
  std::unique_ptr<host::Instance> open(int w, int h) {
    std::string error;
    auto instance = host::Instance::create(*plugin, w, h, &error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }
  void settings(host::Instance& instance, float renderScale, float motion, float studio) {
    ASSERT_TRUE(instance.setParameter("Render_Scale", renderScale));
    ASSERT_TRUE(instance.setParameter("Motion_Mode", motion));
    ASSERT_TRUE(instance.setParameter("Studio_3D", studio));
  }

  std::unique_ptr<host::Plugin> plugin;
  host::InputTexture input;
  double time = 1.0;
};

// A single pixel, and a strip so tall that its field grid is capped.
TEST_F(GlStrictHost, TinyAndStripViewportsDrawTheInputPixel) {
  host::Image pixel(1, 1);
  pixel.rgba = {200, 100, 50, 255};
  ASSERT_TRUE(input.upload(pixel));
  const int before = liveGlObjects();
  auto tiny = open(1, 1);
  auto strip = open(12, 600);  // while the first is open: one compile of the main program
  ASSERT_TRUE(tiny && strip);
  struct Case {
    host::Instance* instance;
    float renderScale, motion, studio;
    int frames;
  };
  for (const Case& c :
       {Case{tiny.get(), 1.0f, 0.0f, 0.0f, 2}, Case{tiny.get(), 3.0f, 1.0f, 0.0f, 2},
        Case{tiny.get(), 2.0f, 1.0f, 1.0f, 2}, Case{strip.get(), 3.0f, 1.0f, 0.0f, 1}}) {
    const std::string what = std::to_string(c.instance->width()) + "x" +
                             std::to_string(c.instance->height()) + " scale entry " +
                             std::to_string(c.renderScale);
    settings(*c.instance, c.renderScale, c.motion, c.studio);
    for (int frame = 0; frame < c.frames; ++frame) {
      ASSERT_TRUE(c.instance->setTime(time += 1.0 / 60.0));
      EXPECT_TRUE(c.instance->process(&input)) << what;
    }
    if (c.studio == 0.0f) {
      const host::Image out = c.instance->readOutput();
      const uint8_t* px = out.pixel(out.width / 2, out.height / 2);
      for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(px[ch], pixel.rgba[ch], 1) << what;
    }
  }
  tiny->close();
  strip->close();
  EXPECT_EQ(liveGlObjects(), before);
}

TEST_F(GlStrictHost, HostResizingEveryFrameLeaksNothing) {
  host::Image picture(40, 30);
  for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = (i % 4 == 3) ? 255 : 120;
  ASSERT_TRUE(input.upload(picture, 64, 32));
  const int before = liveGlObjects();
  auto instance = open(64, 48);
  ASSERT_TRUE(instance);
  settings(*instance, 3.0f, 1.0f, 0.5f);
  // Landscape, a single pixel, a sliver, odd sizes (each new aspect is a new
  // field grid; wide ones keep the grid, and the test, small).
  const int sizes[][2] = {{64, 48}, {64, 32}, {1, 1}, {100, 2}, {33, 17}};
  std::vector<int> liveAfterRound;
  for (int round = 0; round < 2; ++round) {
    for (const auto& size : sizes) {
      ASSERT_TRUE(instance->resize(size[0], size[1]));
      ASSERT_TRUE(instance->setTime(time += 1.0 / 60.0));
      EXPECT_TRUE(instance->process(&input)) << size[0] << "x" << size[1];
    }
    liveAfterRound.push_back(liveGlObjects());
  }
  EXPECT_EQ(liveAfterRound[1], liveAfterRound[0]);
  instance->close();
  EXPECT_EQ(liveGlObjects(), before);
}

}  // namespace
}  // namespace kiln::fields::testing
