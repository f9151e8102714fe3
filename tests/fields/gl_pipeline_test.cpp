// The whole frame pipeline of FXBase on llvmpipe: main pass output drawn
// directly and through the scaled target, the stage-skipping rules, a frame
// without input, the bar clock and frame step, and GL teardown leaving
// nothing behind in the program cache and the target pool.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fields/frame_rules.h"
#include "gl_support.h"
#include "host/core/image.h"
#include "pipeline_fixture.h"
#include "test_effect.h"

namespace kiln::fields::testing {
namespace {

using kiln::testing::readTexels;
using kiln::testing::TestEffect;
using kiln::testing::TestEffectOptions;
using kiln::testing::Texel;

// Checks frames from outside and inside the effect at once. The probe shader writes known values
// into the picture, so a pixel read back tells which position and width were drawn, while the
// probe's hooks note GL state in the middle of the frame. The tests set parameters by name, run
// frames on the fixture's effect, then compare pixels, pass accessors or warm-up counters.
// Parameters and histories persist from one frame to the next, so the order of set, frame and read
// matters within a test.
constexpr int kW = kiln::testing::kPipelineWidth;
constexpr int kH = kiln::testing::kPipelineHeight;

// Position over the picture in r and g, the resolution the main pass was
// given in b, all under the input's alpha; alpha also keeps `beatClock` in
// use. Rides the generic inertia.
const char* const kProbeSource =
    "\nvoid main()\n{\n"
    "    vec2 p = fxUV0 / maxUV;\n"
    "    float a = texture(inputTexture, i_uv).a;\n"
    "    fragColor = vec4(p.x, p.y, resolution.x / 255.0, step(-1.0, beatClock)) * a;\n"
    "}\n";

// The probe effect, counting fieldsReady and what it saw, and reading the
// bar clock the main pass set.
class ProbeEffect : public TestEffect {
 public:
  // options() has to be static: it runs before the TestEffect base exists.
  ProbeEffect() : TestEffect(options()) {}

  int fieldsReadyCalls = 0;
  bool fieldsReadySawHostViewport = false;
  bool fieldsReadySawMainProgram = false;
  // Below the clock values the tests set, so a frame that never reached afterDraw shows up. The
  // probe shader's step(-1.0, beatClock) is 1 from -1 upwards and leaves alpha alone.
  float beatClock = -1.0f;

 protected:
  void fieldsReady() override {
    ++fieldsReadyCalls;
    GLint vp[4], program = 0;
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The field passes draw into grids of another size, so this holds only if the viewport is back
    // at the host's by the time the hook runs.
    fieldsReadySawHostViewport = vp[0] == 0 && vp[1] == 0 && vp[2] == kW && vp[3] == kH;
    // The test for 0 keeps "no program in use" from matching an effect whose shader has no
    // program.
    fieldsReadySawMainProgram = program != 0 && static_cast<GLuint>(program) == shader_.GetGLID();
  }
  void afterDraw() override {
    // Uniform values stay in the program object after the draw, so this reads what the main pass
    // set for this frame.
    glGetUniformfv(shader_.GetGLID(), shader_.FindUniform("beatClock"), &beatClock);
  }

 private:
  static TestEffectOptions options() {
    TestEffectOptions o;
    o.source = kProbeSource;
    return o;
  }
};

class GlPipeline : public kiln::testing::PipelineFixture<ProbeEffect> {};

// Entry 1 draws straight to the host and entry 3 at half size. Full comes first, while no scaled
// target has been made, hence the expected width of 0. The half-size case gets a wider tolerance
// because its position ramps are upscaled from half as many pixels.
TEST_F(GlPipeline, MainPassDrawsDirectlyAtFullAndThroughTheScaledTargetAt50) {
  struct Case {
    const char* what;
    float entry;
    int internalWidth;
    float tolerance;
  };
  for (const Case& c : {Case{"Full", 1.0f, kW, 1.5f}, Case{"50%", 3.0f, kW / 2, 2.5f}}) {
    fx.set("Render_Scale", c.entry);
    ASSERT_EQ(frame(), FF_SUCCESS) << c.what;
    EXPECT_EQ(fx.scaledOutputTarget().width(), c.entry == 3.0f ? kW / 2 : 0) << c.what;
    const host::Image result = rig.read();  // rows top first
    for (auto [x, row] : {std::pair{20, 10}, {33, 24}, {50, 40}, {62, 1}}) {
      // Image rows count from the top, the shader's position from the bottom: row 0 is glY kH - 1.
      const int glY = kH - 1 - row;
      const uint8_t* px = result.pixel(x, row);
      EXPECT_NEAR(px[0], 255.0 * (x + 0.5) / kW, c.tolerance) << c.what << " " << x << "," << row;
      EXPECT_NEAR(px[1], 255.0 * (glY + 0.5) / kH, c.tolerance) << c.what << " " << x << "," << row;
      // The shader divides the width by 255 and an 8-bit channel multiplies by 255 again, so the
      // byte is the drawn width itself. This works for widths up to 255.
      EXPECT_NEAR(px[2], c.internalWidth, 1.0) << c.what << " " << x << "," << row;
      EXPECT_EQ(px[3], 255) << c.what;
    }
    // The transparent quarter of the input stays transparent.
    EXPECT_EQ(result.pixel(4, 20)[3], 0) << c.what;
  }
}

TEST_F(GlPipeline, FieldsReadyRunsOnceWithTheHostViewportAndMainProgram) {
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_EQ(fx.fieldsReadyCalls, 1);
  EXPECT_TRUE(fx.fieldsReadySawHostViewport);
  EXPECT_TRUE(fx.fieldsReadySawMainProgram);
  EXPECT_EQ(fx.maskFieldPass().gridSize(), (Size{480, 360}));
}

// One effect goes through all the cases, so each sets all three parameters and inherits nothing.
// The first and last cases differ only in Motion_Mode: motion alone starts the stabiliser as well
// as the reveal, even at full frame, where edge smoothing by itself does not.
TEST_F(GlPipeline, StabiliserAndRevealRunOnlyWhenWanted) {
  struct Case {
    const char* what;
    float scope, edgeSmooth, motionMode;
    bool stabiliser, reveal;
  };
  for (const Case& c : {Case{"full frame, no motion", 0.0f, 0.8f, 0.0f, false, false},
                        Case{"person, no edge smoothing", 1.0f, 0.0f, 0.0f, false, false},
                        Case{"person with edge smoothing", 1.0f, 0.8f, 0.0f, true, false},
                        Case{"full frame with motion", 0.0f, 0.8f, 1.0f, true, true}}) {
    fx.set("Scope", c.scope);
    fx.set("Edge_Smooth", c.edgeSmooth);
    fx.set("Motion_Mode", c.motionMode);
    ASSERT_EQ(frame(), FF_SUCCESS) << c.what;
    EXPECT_EQ(fx.inputStabiliser().stabiliserActive(), c.stabiliser) << c.what;
    EXPECT_EQ(fx.inputStabiliser().revealActive(), c.reveal) << c.what;
    if (c.reveal) {
      EXPECT_NE(fx.inputStabiliser().revealTexture(), 0u) << c.what;
    }
  }
}

TEST_F(GlPipeline, RevealHistoryStartsAtZeroAndStaysThereForAStillPicture) {
  fx.set("Motion_Mode", 1.0f);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(frame(), FF_SUCCESS);
  const ffglex::FFGLFBO& reveal = fx.inputStabiliser().latestReveal();
  for (const Texel& t : readTexels(reveal.GetGLID(), reveal.GetWidth(), reveal.GetHeight()))
    ASSERT_EQ(t[0], 0.0f);
  // With "Motion" 1 and no movement the output is the plain input.
  const host::Image shown = rig.read();
  // The probe would put the position in red and the drawn width in blue; 128 in both is the grey
  // input.
  const uint8_t* px = shown.pixel(40, 20);
  EXPECT_NEAR(px[0], 128, 1);
  EXPECT_NEAR(px[2], 128, 1);
}

// The motion field is made only while the main program or the debris reads
// it; a pass that comes back starts from a cleared field (no trail of
// before), and a non-finite texel put into its history is gone after a run.
TEST_F(GlPipeline, TheMotionFieldRunsOnlyWhileSomethingReadsIt) {
  TestEffectOptions reads;
  reads.source =
      "\nvoid main()\n{\n    fragColor = vec4(motionAt(fxUV0 / maxUV).rgb, 1.0) * "
      "texture(inputTexture, i_uv).a;\n}\n";
  TestEffect reader(reads);
  ASSERT_EQ(reader.InitGL(&kViewport), FF_SUCCESS);
  const ffglex::FFGLFBO* motion = &fx.motionFieldPass().latest();
  auto texels = [](const ffglex::FFGLFBO& t) {
    return readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight());
  };
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(frame(), FF_SUCCESS);
    ASSERT_EQ(rig.frame(reader), FF_SUCCESS);
  }
  EXPECT_EQ(fx.motionFieldPass().warmUp().runsLeft(), 2) << "the probe reads no motion field";
  EXPECT_EQ(reader.motionFieldPass().warmUp().runsLeft(), 0);
  // The reader's history drops a non-finite texel.
  const ffglex::FFGLFBO& read = reader.motionFieldPass().latest();
  kiln::testing::setTexel(read.GetGLID(), 40, 20, std::numeric_limits<float>::infinity());
  ASSERT_EQ(rig.frame(reader), FF_SUCCESS);
  for (const Texel& t : texels(reader.motionFieldPass().latest()))
    for (float v : t) ASSERT_TRUE(std::isfinite(v));
  reader.DeInitGL();

  // The debris reads it too; off again, the field is left as it was, and
  // when the debris comes back the trail starts over from nothing.
  fx.set("Material", 1.0f);
  fx.set("Debris", 0.5f);
  for (int n = 0; n < 3; ++n) ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_EQ(fx.motionFieldPass().warmUp().runsLeft(), 0);
  fx.set("Debris", 0.0f);
  ASSERT_EQ(frame(), FF_SUCCESS);
  motion = &fx.motionFieldPass().latest();
  kiln::testing::setTexel(motion->GetGLID(), 40, 20, 0.75f);  // a trail the pass did not keep up
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_EQ(texels(fx.motionFieldPass().latest())[20 * 480 + 40][0], 0.75f);
  fx.set("Debris", 0.5f);
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_EQ(fx.motionFieldPass().warmUp().runsLeft(), 1);
  for (const Texel& t : texels(fx.motionFieldPass().latest())) {
    ASSERT_EQ(t[0], 0.0f);  // no trail: the first run after a clear is not warm
    ASSERT_EQ(t[1], 0.0f);
  }
}

TEST_F(GlPipeline, FrameWithoutInputFailsAndLeavesTheFieldsAlone) {
  // Every history the probe's frames keep runs: mask, physics, stabiliser,
  // reveal (the probe reads no motion field, which stays as it is).
  fx.set("Motion_Mode", 1.0f);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), FF_SUCCESS);
  auto history = [this] {
    std::vector<const ffglex::FFGLFBO*> targets = {&fx.maskFieldPass().latest(),
                                                   &fx.motionFieldPass().latest(),
                                                   &fx.physicsFieldPass().latest(),
                                                   &fx.physicsFieldPass().latestVelocity(),
                                                   &fx.inputStabiliser().latestStabilised(),
                                                   &fx.inputStabiliser().latestReveal()};
    std::vector<std::pair<GLuint, std::vector<Texel>>> state;
    for (const ffglex::FFGLFBO* t : targets)
      state.emplace_back(t->GetGLID(), readTexels(t->GetGLID(), t->GetWidth(), t->GetHeight()));
    return state;
  };
  auto counters = [this] {
    return std::vector<int>{fx.maskFieldPass().warmUp().runsLeft(),
                            fx.motionFieldPass().warmUp().runsLeft(),
                            fx.physicsFieldPass().warmUp().runsLeft(),
                            fx.inputStabiliser().stabiliserWarmUp().runsLeft(),
                            fx.inputStabiliser().revealWarmUp().runsLeft()};
  };
  const auto before = history();
  const auto warmUps = counters();
  const float step = fx.frameStepSeconds();

  FFGLTextureStruct empty{kW, kH, kW, kH, 0};
  FFGLTextureStruct* emptySlot[] = {&empty};
  FFGLTextureStruct* nullSlot[] = {nullptr};
  EXPECT_EQ(rig.frameWithInputs(fx, 0, nullptr), FF_FAIL);
  EXPECT_EQ(rig.frameWithInputs(fx, 1, nullSlot), FF_FAIL);
  EXPECT_EQ(rig.frameWithInputs(fx, 1, emptySlot), FF_FAIL);
  EXPECT_TRUE(history() == before);
  EXPECT_EQ(counters(), warmUps);
  EXPECT_EQ(fx.frameStepSeconds(), step);
  EXPECT_TRUE(fx.inputStabiliser().stabiliserActive());
  EXPECT_TRUE(fx.inputStabiliser().revealActive());
}

// Falling from 0.95 to 0.02 counts as a new bar, so the clock reads 1 + 0.02 and does not jump
// back. The first frame has no earlier time to measure from and takes 1/60 s whatever SetTime
// says; the one-second gap after it is cut to 1/15 s.
TEST_F(GlPipeline, BarClockAndFrameStepFollowTheHost) {
  fx.SetBeatInfo(120.0f, 0.95f);
  fx.SetTime(10.0);
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_FLOAT_EQ(fx.beatClock, 0.95f);
  EXPECT_FLOAT_EQ(fx.frameStepSeconds(), 1.0f / 60.0f);

  fx.SetBeatInfo(120.0f, 0.02f);
  fx.SetTime(11.0);  // a one-second stall
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_FLOAT_EQ(fx.beatClock, 1.02f);
  EXPECT_FLOAT_EQ(fx.frameStepSeconds(), 1.0f / 15.0f);
}

TEST_F(GlPipeline, CleanReleasesEverythingAndTheNextFrameStartsOver) {
  fx.set("Render_Scale", 3.0f);
  fx.set("Motion_Mode", 1.0f);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_TRUE(fx.physicsFieldPass().warmUp().warm());
  EXPECT_GT(ffglex::ProgramCacheSize(), programsBefore);
  EXPECT_GT(framework::pooledTargetCount(), poolBefore);

  fx.DeInitGL();
  EXPECT_EQ(ffglex::ProgramCacheSize(), programsBefore);
  EXPECT_EQ(framework::pooledTargetCount(), poolBefore);
  EXPECT_TRUE(fx.scaledOutputTarget().isEmpty());
  EXPECT_FALSE(fx.maskFieldPass().targetsExist());
  EXPECT_EQ(fx.maskFieldPass().gridSize(), (Size{0, 0}));
  EXPECT_FALSE(fx.inputStabiliser().stabiliserActive());
  EXPECT_EQ(fx.inputStabiliser().revealTexture(), 0u);

  ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_TRUE(fx.maskFieldPass().targetsExist());
  EXPECT_EQ(fx.maskFieldPass().warmUp().runsLeft(), 1);
  EXPECT_EQ(fx.motionFieldPass().warmUp().runsLeft(), 2);  // nothing reads it: not run
  EXPECT_EQ(fx.physicsFieldPass().warmUp().runsLeft(), 1);
  EXPECT_EQ(fx.inputStabiliser().stabiliserWarmUp().runsLeft(), 1);
  EXPECT_EQ(fx.scaledOutputTarget().width(), kW / 2);
}

TEST_F(GlPipeline, ResizedViewportRemakesTheFieldGrid) {
  // Two frames take the warm-up past the point where one run is left, so finding 1 again after the
  // resize shows a restart.
  ASSERT_EQ(frame(), FF_SUCCESS);
  ASSERT_EQ(frame(), FF_SUCCESS);
  const FFGLViewportStruct tall = {0, 0, kH, kW};
  ASSERT_EQ(fx.Resize(&tall), FF_SUCCESS);
  ASSERT_EQ(frame(), FF_SUCCESS);
  // The grid stays 480 wide and its height follows the picture's shape: with the sides swapped,
  // 360 becomes 480 x 4 / 3 = 640.
  EXPECT_EQ(fx.maskFieldPass().gridSize(), (Size{480, 640}));
  EXPECT_EQ(fx.maskFieldPass().warmUp().runsLeft(), 1);
}

}  // namespace
}  // namespace kiln::fields::testing
