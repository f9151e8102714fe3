// Debris inside the frame pipeline of FXBase: the main pass drawing into the
// debris source target and the composite giving the frame, the pieces kept
// while debris is off, and GL teardown releasing everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debris_rig.h"
#include "host/core/image.h"
#include "pipeline_fixture.h"
#include "test_effect.h"

namespace kiln::debris::testing {
namespace {

// Runs debris through whole frames of the test effect and checks it from outside: the step clock,
// the render targets, the frame's pixels and the piece state read back from GL. The tests plant
// pieces by writing the state targets between two frames, so a first debris frame has to run
// before any piece can be written or read. Parameters set on the effect stay set for the frames
// that follow, and the steps of a test therefore depend on their order.
constexpr int kW = kiln::testing::kPipelineWidth;
constexpr int kH = kiln::testing::kPipelineHeight;
constexpr float kNone = 0.0f;
constexpr float kFragment = 2.0f;

// A piece drifting right at mid height in the transparent quarter of the
// input, clear of the body, the floor and the walls.
Piece drifting() {
  const Material& fragment = material(0);
  Piece p;
  p.s0 = {0.1f, 0.5f, 0.1f, 0.0f};
  p.s1 = {0.8f, 0.0f, 0.0f, 1.0f};
  // The size is the middle of the material's own range, so the piece is one that Fragment could
  // have.
  p.s2 = {0.5f * (fragment.mSizeMin + fragment.mSizeMax), 20.0f, 0.0f, 1.0f};
  p.s3 = {0.0f, 0.0f, 0.0f, 0.0f};
  return p;
}

// Each frame a sixtieth of a second after the last.
class GlDebrisPipeline : public kiln::testing::PipelineFixture<kiln::testing::TestEffect> {
 protected:
  // Time is advanced before the call, so the first frame is drawn at 5 + 1/60 s and no two frames
  // share a time.
  FFResult frame() { return rig.frame(fx, time += 1.0 / 60.0); }
  std::vector<Piece> pieces() const { return readState(fx.debrisStage().targets()); }

  double time = 5.0;
};

TEST_F(GlDebrisPipeline, TheEffectIsDrawnIntoTheDebrisSourceAndCompositedIntoTheFrame) {
  struct Case {
    const char* what;
    float renderScale;
    int sourceWidth;
    int tolerance;
  };
  fx.set("Material", kFragment);
  // Render_Scale takes an option value, not a factor: 3 selects 50%, which halves the source
  // width. The half-size picture is scaled up again, hence the wider tolerance of 2 levels.
  for (const Case& c : {Case{"full", 1.0f, kW, 1}, Case{"50%", 3.0f, kW / 2, 2}}) {
    fx.set("Render_Scale", c.renderScale);
    // The clock runs on from one case to the next, so the count is taken anew before each frame.
    const uint64_t steps = fx.debrisStage().clock().steps();
    ASSERT_EQ(frame(), FF_SUCCESS) << c.what;
    EXPECT_TRUE(fx.debrisStage().ready()) << c.what;
    EXPECT_EQ(fx.debrisStage().clock().steps(), steps + 1) << c.what;
    EXPECT_EQ(fx.debrisSourceTarget().width(), c.sourceWidth) << c.what;
    EXPECT_TRUE(fx.scaledOutputTarget().isEmpty()) << c.what << ": no blit with debris";
    // A still picture breaks nothing off: the frame is the effect's picture.
    const host::Image result = rig.read();
    for (auto [x, y] : {std::pair{4, 20}, {20, 10}, {40, 30}, {60, 45}})
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(result.pixel(x, y)[ch], picture.pixel(x, y)[ch], c.tolerance)
            << c.what << " at " << x << "," << y;
  }
}

TEST_F(GlDebrisPipeline, PiecesWaitWhileDebrisIsOffAndFlyOnWhenItComesBack) {
  fx.set("Material", kFragment);
  ASSERT_EQ(frame(), FF_SUCCESS);
  std::vector<Piece> kept(kPieceCount);
  // The other slots stay free, so slot 5 holds the only living piece.
  kept[5] = drifting();
  writeState(fx.debrisStage().targets(), kept);
  const uint64_t steps = fx.debrisStage().clock().steps();

  struct Off {
    const char* what;
    float material, amount;
  };
  // Debris goes off in two ways: no material at full amount, or a material with an amount too
  // small to count. Neither may step the clock or touch a piece, so the state is compared exactly.
  for (const Off& off :
       {Off{"Material None", kNone, 1.0f}, Off{"Debris 0.001", kFragment, 0.001f}}) {
    fx.set("Material", off.material);
    fx.set("Debris", off.amount);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(frame(), FF_SUCCESS) << off.what;
    EXPECT_EQ(fx.debrisStage().clock().steps(), steps) << off.what;
    const std::vector<Piece> now = pieces();
    for (int i = 0; i < kPieceCount; ++i) {
      ASSERT_EQ(now[i].s0, kept[i].s0) << off.what << " " << i;
      ASSERT_EQ(now[i].s1, kept[i].s1) << off.what << " " << i;
    }
  }

  fx.set("Material", kFragment);
  // The last case left the amount at 0.001, so setting the material alone would not turn debris
  // back on.
  fx.set("Debris", 0.35f);
  ASSERT_EQ(frame(), FF_SUCCESS);
  // The four frames spent off are not caught up: coming back costs a single step.
  EXPECT_EQ(fx.debrisStage().clock().steps(), steps + 1);
  // All-zero fields can stand in for the real ones on the CPU because the piece flies clear of the
  // body, the floor and the walls.
  const Grid empty(4, 4, [](float, float) { return Vec4{}; });
  SimInputs u;
  u.field = &empty;
  u.phys = &empty;
  u.source = &empty;
  // Read after the frame, so that the CPU step uses the same time step as the GPU one.
  u.dt = fx.frameStepSeconds();
  u.aspect = static_cast<float>(kW) / kH;
  u.m = material(0);
  const Piece expected = stepPiece(5, kept[5], u);
  const Piece got = pieces()[5];
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_NEAR(got.s0[ch], expected.s0[ch], 1e-5f) << "s0[" << ch << "]";
    EXPECT_NEAR(got.s1[ch], expected.s1[ch], 1e-5f) << "s1[" << ch << "]";
  }
  // Agreement with the CPU step would also hold if both left the piece where it was; this shows
  // that it moved.
  EXPECT_GT(got.s0[0], kept[5].s0[0]);
}

TEST_F(GlDebrisPipeline, CleanReleasesDebrisAndTheNextFrameStartsAfresh) {
  fx.set("Material", kFragment);
  fx.set("Render_Scale", 3.0f);
  ASSERT_EQ(frame(), FF_SUCCESS);
  std::vector<Piece> alive(kPieceCount);
  alive[0] = drifting();
  writeState(fx.debrisStage().targets(), alive);
  ASSERT_EQ(frame(), FF_SUCCESS);
  ASSERT_GT(pieces()[0].life(), 0.0f);
  // The names are taken while the objects exist, since the stage gives them up in DeInitGL.
  // Checking that they are live first gives the later negative checks their meaning.
  const GLuint tableBuffer = fx.debrisStage().pieceTable().id();
  const GLuint reachTexture = fx.debrisStage().pieceTable().reachTarget().GetTextureID();
  const GLuint cellTexture = fx.debrisStage().cellMask().target().GetTextureID();
  ASSERT_TRUE(glIsBuffer(tableBuffer));
  ASSERT_TRUE(glIsTexture(reachTexture));
  ASSERT_TRUE(glIsTexture(cellTexture));

  fx.DeInitGL();
  EXPECT_FALSE(fx.debrisStage().ready());
  EXPECT_FALSE(glIsBuffer(tableBuffer)) << "piece table";
  EXPECT_FALSE(glIsTexture(reachTexture)) << "reach row";
  EXPECT_FALSE(glIsTexture(cellTexture)) << "cell mask";
  EXPECT_FALSE(fx.debrisStage().targets().exist());
  EXPECT_EQ(fx.debrisStage().sourceWidth(), 0);
  EXPECT_TRUE(fx.debrisSourceTarget().isEmpty());
  EXPECT_EQ(ffglex::ProgramCacheSize(), programsBefore);
  EXPECT_EQ(framework::pooledTargetCount(), poolBefore);

  ASSERT_EQ(fx.InitGL(&kViewport), FF_SUCCESS);
  ASSERT_EQ(frame(), FF_SUCCESS);
  EXPECT_TRUE(fx.debrisStage().ready());
  // Half width again without setting Render_Scale: the parameter outlives the GL teardown, the
  // pieces do not.
  EXPECT_EQ(fx.debrisSourceTarget().width(), kW / 2);
  for (const Piece& p : pieces()) ASSERT_EQ(p.life(), 0.0f) << "every slot free again";
}

}  // namespace
}  // namespace kiln::debris::testing
