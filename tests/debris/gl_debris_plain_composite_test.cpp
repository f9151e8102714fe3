// The composite of the debris stage reads the pieces from a per-frame table
// and looks only at the pieces marked for a pixel's screen cell; that must
// not change a single pixel. These tests draw the same inputs a second time
// through a plain composite (every piece visited for every pixel, state
// fetched from the state textures) and compare the two pictures texel by
// texel, with the output viewport at the target's corner and away from it
// (the cells count from the viewport's corner).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "debris_rig.h"
#include "debris_tests_embedded.h"
#include "gpu/pass_support.h"
#include "kiln_debris_embedded.h"

namespace kiln::debris::testing {
namespace {

// Neither size is a multiple of the cell size, so the last cells are partial.
constexpr int kW = 150;
constexpr int kH = 86;

struct ViewOrigin {
  int x, y;
};
void PrintTo(const ViewOrigin& o, std::ostream* os) { *os << "viewport at " << o.x << "," << o.y; }

// While it lives, every framebuffer GL is asked to check is incomplete, so
// that no render target can be made.
class RefusedFramebuffers {
 public:
  RefusedFramebuffers() : real_(__glewCheckFramebufferStatus) {
    __glewCheckFramebufferStatus = [](GLenum) -> GLenum {
      return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    };
  }
  ~RefusedFramebuffers() { __glewCheckFramebufferStatus = real_; }
  RefusedFramebuffers(const RefusedFramebuffers&) = delete;
  RefusedFramebuffers& operator=(const RefusedFramebuffers&) = delete;

 private:
  PFNGLCHECKFRAMEBUFFERSTATUSPROC real_;
};

enum Entry { kFragment = 2, kDigital = 11 };

class GlDebrisPlainComposite : public kiln::testing::GlTest,
                               public ::testing::WithParamInterface<ViewOrigin> {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    rig.setUp(kW, kH, GetParam().x, GetParam().y);
    rig.setFields(Grid(32, 32,
                       [](float u, float) {
                         return Vec4{1.0f, 0.5f, 0.3f + 0.4f * u, 0.5f};
                       }),
                  Grid(4, 4,
                       [](float u, float v) {
                         return Vec4{1.5f * (u - 0.5f), 1.0f * v, 0.0f, 0.0f};
                       }),
                  nullptr);
    // Partly transparent, with a lit strip along the floor for the bounce.
    rig.setSource(Grid(kW, kH, [](float u, float v) {
      if (v < 0.1f) return Vec4{0.6f, 0.5f, 0.2f, 0.8f};
      const float a = u < 0.4f ? 0.0f : 0.5f + 0.5f * v;
      return Vec4{u * a, (1.0f - v) * a, 0.4f * a, a};
    }));
    const std::string text =
        std::string(debris::glsl::debris_common_glsl) + testing::glsl::plain_composite_glsl;
    ASSERT_TRUE(gpu::compilePass(plain, text.c_str()));
    ASSERT_TRUE(plainOut.Create(GetParam().x + kW, GetParam().y + kH, GL_RGBA32F));
  }
  void TearDown() override {
    plain.Release();
    plainOut.Release();
    rig.tearDown();
  }

  // The plain composite of the rig's latest state, atlas and source, with
  // the uniforms the rig's last step used, drawn over the same viewport (the
  // interpolated uv depends on where the viewport sits).
  std::vector<Vec4> plainPicture(const DebrisFrame& frame) {
    const DebrisSystem& d = rig.system();
    plain.Use();
    plain.Set("fxTex", 0);
    plain.Set("atlasTex", 1);
    plain.Set("s0Tex", 2);
    plain.Set("s1Tex", 3);
    plain.Set("s2Tex", 4);
    plain.Set("s3Tex", 5);
    plain.Set("lastDt", frame.dt);
    plain.Set("aspect", aspectOf(kW, kH));
    plain.Set("ptime", d.clock().particleTime());
    forEachUniform(
        material(presetIndexFor(frame.materialEntry, frame.effectPreset)),
        [&](const char* name, float v) { plain.Set(name, v); },
        [&](const char* name, int v) { plain.Set(name, v); });
    gpu::bindUnits({{0, rig.sourceTexture()},
                    {1, d.targets().latestAtlas().GetTextureID()},
                    {2, d.targets().latestState(0).GetTextureID()},
                    {3, d.targets().latestState(1).GetTextureID()},
                    {4, d.targets().latestState(2).GetTextureID()},
                    {5, d.targets().latestState(3).GetTextureID()}});
    {
      ffglex::ScopedFBOBinding bind(plainOut.GetGLID());
      glViewport(GetParam().x, GetParam().y, kW, kH);
      rig.quad().Draw();
    }
    gpu::unbindUnits({0, 1, 2, 3, 4, 5});
    glUseProgram(0);
    const std::vector<Vec4> all =
        kiln::testing::readTexels(plainOut.GetGLID(), plainOut.GetWidth(), plainOut.GetHeight());
    std::vector<Vec4> view;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        view.push_back(
            all[static_cast<size_t>(GetParam().y + y) * plainOut.GetWidth() + GetParam().x + x]);
    return view;
  }

  // Steps the rig and compares its picture with the plain one.
  void stepAndCompare(const DebrisFrame& frame, const std::string& what) {
    rig.step(frame);
    const std::vector<Vec4> got = rig.output();
    const std::vector<Vec4> want = plainPicture(frame);
    ASSERT_EQ(got.size(), want.size());
    int differ = 0;
    size_t first = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      bool same = true;
      for (int c = 0; c < 4; ++c) same = same && std::abs(got[i][c] - want[i][c]) <= 1e-6f;
      if (!same && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0) << what << ": first at x " << first % kW << " y " << first / kW
                         << ", got (" << got[first][0] << ", " << got[first][1] << ", "
                         << got[first][2] << ", " << got[first][3] << ") want (" << want[first][0]
                         << ", " << want[first][1] << ", " << want[first][2] << ", "
                         << want[first][3] << ")";
  }

  DebrisRig rig;
  ffglex::FFGLShader plain;
  ffglex::FFGLFBO plainOut;
};

// Pieces of every material, born from a moving body and flung about over a
// few steps: every shape, sizes, speeds, depths, births and deaths.
TEST_P(GlDebrisPlainComposite, EveryMaterialInFlightDrawsThePlainPicture) {
  for (int entry = kFragment; entry <= kDigital; ++entry) {
    rig.setState(std::vector<Piece>(kPieceCount));
    DebrisFrame frame;
    frame.materialEntry = entry;
    frame.amount = 1.0f;
    frame.inertia = 2.0f;
    for (int n = 0; n < 4; ++n)
      stepAndCompare(frame, "entry " + std::to_string(entry) + " step " + std::to_string(n));
  }
}

// Hand-placed pieces where skipping could go wrong: near the floor (shadows
// reach across the bottom of the picture), straddling the picture's edges,
// large and fast ones, in front and behind, melting at the end of life, and
// free slots with stale contents.
TEST_P(GlDebrisPlainComposite, HandPlacedPiecesDrawThePlainPicture) {
  std::vector<Piece> state(kPieceCount);
  for (int i = 0; i < kPieceCount; ++i) {
    const float fi = static_cast<float>(i);
    Piece& p = state[i];
    const float x = std::fmod(0.137f * fi, 1.3f) - 0.15f;
    const float y = i < 24 ? 0.01f + 0.01f * (i % 20) : std::fmod(0.271f * fi, 1.4f) - 0.2f;
    const float speed = i % 7 == 0 ? 2.5f : 0.2f;
    p.s0 = {x, y, speed * std::cos(fi), speed * std::sin(fi)};
    const float life = i % 11 == 0 ? 0.0f : i % 13 == 0 ? -0.3f : std::fmod(0.37f * fi, 1.0f);
    p.s1 = {life, 0.05f, 0.3f * fi, 1.0f};
    p.s2 = {i % 9 == 0 ? 0.15f : 0.01f + 0.002f * (i % 17), 97.0f * std::fmod(0.61f * fi, 1.0f),
            0.0f, 1.0f};
    p.s3 = {i % 3 == 0 ? -0.8f : i % 3 == 1 ? 0.7f : 0.0f, 0.0f, 0.4f * fi, 0.0f};
  }
  for (int entry = kFragment; entry <= kDigital; ++entry) {
    rig.setState(state);
    for (int i = 0; i < kPieceCount; ++i)
      rig.setTile(i, {0.1f + 0.008f * i, 0.5f, 0.9f - 0.008f * i, 1.0f});
    DebrisFrame frame;
    frame.materialEntry = entry;
    frame.amount = 0.0f;  // nothing is born
    frame.collide = 0.0f;
    stepAndCompare(frame, "entry " + std::to_string(entry));
  }
}

// When the cell mask cannot be made, every piece is a candidate at every
// pixel: the picture is still the plain one, and the mask comes the frame after.
TEST_P(GlDebrisPlainComposite, WithoutACellMaskThePictureIsThePlainOne) {
  DebrisFrame frame;
  frame.materialEntry = kFragment;
  frame.amount = 1.0f;
  frame.inertia = 2.0f;
  rig.setState(std::vector<Piece>(kPieceCount));
  {
    RefusedFramebuffers refused;  // the mask is first made in the first step
    stepAndCompare(frame, "no cell mask");
    EXPECT_FALSE(rig.system().cellMask().target().IsValid());
  }
  int living = 0;
  for (const Piece& p : rig.state()) living += p.life() > 0.0f;
  EXPECT_GT(living, 20);
  stepAndCompare(frame, "cell mask back");
  EXPECT_TRUE(rig.system().cellMask().target().IsValid());
}

// The instance prefix keeps these among the suites that need the GL context.
INSTANTIATE_TEST_SUITE_P(Gl, GlDebrisPlainComposite,
                         ::testing::Values(ViewOrigin{0, 0}, ViewOrigin{13, 5}));

}  // namespace
}  // namespace kiln::debris::testing
