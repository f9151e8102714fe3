// The debris simulation writes its four state textures in one draw. These
// tests run, next to it, the same update drawn four times (one state texture
// per draw, the program the system used before) over a moving body and
// compare the state texel for texel, bit for bit; and they inject values
// that are not finite into the state and the fields: such a piece comes out
// as all zeros (a free slot), every other piece as the four draws give it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "debris_rig.h"
#include "debris_tests_embedded.h"
#include "gpu/pass_support.h"
#include "kiln_debris_embedded.h"

namespace kiln::debris::testing {
namespace {

constexpr int kW = 96;
constexpr int kH = 54;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

enum Entry { kFragment = 2, kWater = 5, kGasFire = 7, kSparks = 9, kDigital = 11 };

bool sameBits(const Vec4& a, const Vec4& b) { return std::memcmp(a.data(), b.data(), 16) == 0; }

std::string show(const Vec4& v) {
  return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
         ", " + std::to_string(v[3]) + ")";
}

class GlDebrisSinglePass : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    rig.setUp(kW, kH);
    const std::string text =
        std::string(debris::glsl::debris_common_glsl) + testing::glsl::staged_sim_glsl;
    ASSERT_TRUE(gpu::compilePass(staged, text.c_str()));
    for (ffglex::FFGLFBO& t : stagedOut) ASSERT_TRUE(t.Create(kPieceCount, 1, GL_RGBA32F));
  }
  void TearDown() override {
    staged.Release();
    for (ffglex::FFGLFBO& t : stagedOut) t.Release();
    rig.tearDown();
  }

  void setPerformer(int n, bool withMotion) {
    const SwayingBody p(n);
    const Grid motion = p.motion();
    rig.setFields(p.field(), p.velocity(), withMotion ? &motion : nullptr);
    rig.setSource(p.picture(kW, kH));
  }

  // The next step as the four draws compute it from the rig's latest state,
  // with the uniforms and textures the system's own step will use.
  std::vector<Piece> stagedStep(DebrisFrame frame) {
    frame = rig.withTextures(frame);
    const DebrisSystem& d = rig.system();
    const Material& m = material(presetIndexFor(frame.materialEntry, frame.effectPreset));
    ffglex::FFGLShader& p = staged;
    p.Use();
    p.Set("fxTex", 0);
    p.Set("s0Tex", 1);
    p.Set("s1Tex", 2);
    p.Set("s2Tex", 3);
    p.Set("physTex", 4);
    p.Set("fieldTex", 5);
    p.Set("motionTex", 6);
    p.Set("s3Tex", 7);
    p.Set("useMotion", frame.motionField != 0 ? 1.0f : 0.0f);
    p.Set("dt", frame.dt);
    p.Set("amount", frame.amount);
    p.Set("inertia", frame.inertia);
    p.Set("seed", seedOfStep(static_cast<int>(d.clock().steps()) + 1));
    p.Set("aspect", aspectOf(kW, kH));
    forEachUniform(
        m, [&](const char* name, float v) { p.Set(name, v); },
        [&](const char* name, int v) { p.Set(name, v); });
    p.Set("mCollide", frame.collide * m.mCollide);
    p.Set("mFloor", frame.ground);
    gpu::bindUnits({{0, frame.source},
                    {1, d.targets().latestState(0).GetTextureID()},
                    {2, d.targets().latestState(1).GetTextureID()},
                    {3, d.targets().latestState(2).GetTextureID()},
                    {4, frame.physField},
                    {5, frame.maskField},
                    {6, frame.motionField != 0 ? frame.motionField : frame.maskField},
                    {7, d.targets().latestState(3).GetTextureID()}});
    std::vector<Piece> out(kPieceCount);
    for (int stage = 0; stage < kStateTextureCount; ++stage) {
      p.Set("stage", stage);
      gpu::drawInto(stagedOut[stage], rig.quad());
      const auto row = kiln::testing::readTexels(stagedOut[stage].GetGLID(), kPieceCount, 1);
      for (int i = 0; i < kPieceCount; ++i)
        (stage == 0   ? out[i].s0
         : stage == 1 ? out[i].s1
         : stage == 2 ? out[i].s2
                      : out[i].s3) = row[i];
    }
    gpu::unbindUnits({0, 1, 2, 3, 4, 5, 6, 7});
    glUseProgram(0);
    return out;
  }

  DebrisRig rig;
  ffglex::FFGLShader staged;
  ffglex::FFGLFBO stagedOut[kStateTextureCount];
};

// Several materials (drips, turbulence, rising gas, fast sparks), with and
// without a motion field, over a body that sways and swings: births,
// collisions, the floor and deaths all happen, and every state texel of
// every step is the four draws' to the bit.
TEST_F(GlDebrisSinglePass, OneDrawGivesTheFourDrawsStateBitForBit) {
  struct Case {
    int entry;
    bool motion;
  };
  for (const Case c : {Case{kFragment, true}, Case{kWater, false}, Case{kGasFire, true},
                       Case{kSparks, false}, Case{kDigital, true}}) {
    rig.setState(std::vector<Piece>(kPieceCount));
    DebrisFrame frame;
    frame.materialEntry = c.entry;
    frame.amount = 1.0f;
    frame.inertia = 1.5f;
    int born = 0;
    for (int n = 0; n < 8; ++n) {
      setPerformer(n, c.motion);
      frame.dt = n % 3 == 0 ? 1.0f / 15.0f : 1.0f / 60.0f;
      const std::vector<Piece> want = stagedStep(frame);
      rig.step(frame);
      const std::vector<Piece> got = rig.state();
      int differ = 0;
      for (int i = 0; i < kPieceCount; ++i) {
        const Vec4* g[4] = {&got[i].s0, &got[i].s1, &got[i].s2, &got[i].s3};
        const Vec4* w[4] = {&want[i].s0, &want[i].s1, &want[i].s2, &want[i].s3};
        for (int k = 0; k < 4; ++k)
          if (!sameBits(*g[k], *w[k]) && differ++ < 3)
            ADD_FAILURE() << "entry " << c.entry << " step " << n << " piece " << i << " s" << k
                          << ": " << show(*g[k]) << " != " << show(*w[k]);
        born += got[i].spawned();
      }
      EXPECT_EQ(differ, 0) << "entry " << c.entry << " step " << n;
    }
    EXPECT_GT(born, 10) << "entry " << c.entry << ": the body must shed pieces";
  }
}

bool finiteTexel(const Vec4& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
}

// Values that are not finite injected into the state of living pieces and
// free slots: every texel written is finite. A piece the four draws would
// give a non-finite texel is written as zeros (a free slot); a piece whose
// update absorbs the value (a life that is not a number counts as no life,
// a depth is clamped) and every other piece are the four draws' to the bit.
// A body velocity that is not finite where pieces are born would give them
// a velocity that is not finite: they stay free slots.
TEST_F(GlDebrisSinglePass, ANonFiniteStateIsWrittenAsZero) {
  struct Injection {
    int piece, texel, channel;
    float value;
  };
  const std::vector<Injection> injections = {
      {3, 0, 0, kNaN},    // position of a living piece
      {4, 0, 3, kInf},    // velocity
      {5, 1, 0, kNaN},    // life
      {6, 1, 3, -kInf},   // spin
      {7, 2, 0, kNaN},    // size
      {8, 3, 0, kInf},    // depth
      {9, 3, 2, kNaN},    // tilt
      {40, 0, 1, kNaN},   // a free slot's stale position
      {41, 2, 3, -kInf},  // a free slot's life scale
  };
  std::vector<Piece> start(kPieceCount);
  for (int i = 0; i < 30; ++i) {
    Piece& p = start[i];
    p.s0 = {0.1f + 0.025f * i, 0.3f + 0.01f * i, 0.2f, 0.1f};
    p.s1 = {0.9f, 4.9f, 0.1f * i, 1.0f};
    p.s2 = {0.02f, 3.0f * i, 0.0f, 1.0f};
    p.s3 = {0.05f, 0.1f, 0.2f, 0.5f};
  }
  for (const Injection& j : injections) {
    Vec4& t = j.texel == 0   ? start[j.piece].s0
              : j.texel == 1 ? start[j.piece].s1
              : j.texel == 2 ? start[j.piece].s2
                             : start[j.piece].s3;
    t[j.channel] = j.value;
  }
  setPerformer(0, true);
  rig.setState(start);
  DebrisFrame frame;
  frame.materialEntry = kFragment;
  frame.amount = 0.0f;  // no births: the free slots stay free
  const std::vector<Piece> want = stagedStep(frame);
  rig.step(frame);
  const std::vector<Piece> got = rig.state();
  int zeroed = 0;
  for (int i = 0; i < kPieceCount; ++i) {
    const Vec4* g[4] = {&got[i].s0, &got[i].s1, &got[i].s2, &got[i].s3};
    const Vec4* w[4] = {&want[i].s0, &want[i].s1, &want[i].s2, &want[i].s3};
    const bool wantFinite =
        finiteTexel(*w[0]) && finiteTexel(*w[1]) && finiteTexel(*w[2]) && finiteTexel(*w[3]);
    zeroed += !wantFinite;
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(sameBits(*g[k], wantFinite ? *w[k] : Vec4{}))
          << "piece " << i << " s" << k << ": " << show(*g[k]) << " four draws " << show(*w[k]);
  }
  EXPECT_GE(zeroed, 5);  // position, velocity, spin, size, tilt
  EXPECT_EQ(invalidPremultiplied(rig.output()), 0);

  // Body velocity that is not finite everywhere: spawning would give new
  // pieces a non-finite velocity; they stay free slots.
  rig.setState(std::vector<Piece>(kPieceCount));
  rig.setFields(SwayingBody(0).field(),
                Grid(4, 4,
                     [](float, float) {
                       return Vec4{kNaN, kNaN, 0.0f, 0.0f};
                     }),
                nullptr);
  frame.amount = 1.0f;
  for (int n = 0; n < 3; ++n) rig.step(frame);
  for (const Piece& p : rig.state()) {
    EXPECT_EQ(p.life(), 0.0f);
    for (const Vec4& t : {p.s0, p.s1, p.s2, p.s3}) EXPECT_TRUE(finiteTexel(t)) << show(t);
  }
}

}  // namespace
}  // namespace kiln::debris::testing
