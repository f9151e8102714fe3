// The atlas and composite passes on llvmpipe: the effect's picture alone
// when no piece lives, a newborn piece showing its own snapshot, depth
// deciding in front or behind, "Digital" on its grid with its flicker, a
// valid premultiplied picture under a crowd of pieces, and the piece table
// packed exactly with the bindings the step borrows put back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "debris_rig.h"

namespace kiln::debris::testing {
namespace {

constexpr int kW = 160;
constexpr int kH = 90;
constexpr float kAspect = static_cast<float>(kW) / kH;

enum Entry { kFragment = 2, kDigital = 11 };

Grid bodyField() {
  return Grid(32, 32, [](float u, float) { return Vec4{1.0f, 0.5f, 0.3f + 0.4f * u, 0.5f}; });
}
Grid still() {
  return Grid(4, 4, [](float, float) { return Vec4{}; });
}

// A piece at rest (no velocity, no gravity, no spin) facing the camera.
Piece resting(float x, float y, float z, float size, float life = 0.9f) {
  Piece p;
  p.s0 = {x, y, 0.0f, 0.0f};
  p.s1 = {life, 0.0f, 0.0f, 0.0f};
  p.s2 = {size, 10.0f, 0.0f, 1.0f};
  p.s3 = {z, 0.0f, 0.0f, 0.0f};
  return p;
}

// Where a piece at (x, y, z) is drawn, in uv.
std::array<float, 2> projected(float x, float y, float z) {
  const float persp = 2.0f / std::max(2.0f + z, 0.35f);
  return {0.5f + (x - 0.5f) * persp, 0.5f + (y - 0.5f) * persp};
}

class GlDebrisComposite : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    rig.setUp(kW, kH);
    rig.setFields(bodyField(), still(), nullptr);
  }
  void TearDown() override { rig.tearDown(); }

  // One step that spawns nothing and moves nothing.
  void quietStep(int entry) {
    DebrisFrame frame;
    frame.materialEntry = entry;
    frame.amount = 0.0f;
    frame.collide = 0.0f;
    rig.step(frame);
  }

  DebrisRig rig;
};

TEST_F(GlDebrisComposite, WithoutLivingPiecesTheOutputIsTheEffectsPicture) {
  rig.setSource(Grid(kW, kH, [](float u, float v) {
    const float a = 0.25f + 0.75f * v;
    return Vec4{u * a, (1.0f - u) * a, 0.5f * a, a};
  }));
  std::vector<Piece> state(kPieceCount);
  for (int i = 0; i < kPieceCount; i += 5) {
    state[i] = resting(0.01f * i, 0.5f, 0.0f, 0.05f, i % 2 == 0 ? 0.0f : -0.2f);  // dead
  }
  rig.setState(state);
  quietStep(kFragment);
  const std::vector<Vec4> out = rig.output();
  const Grid& source = rig.sourceGrid();
  for (size_t i = 0; i < out.size(); ++i)
    for (int c = 0; c < 4; ++c) ASSERT_NEAR(out[i][c], source.texels[i][c], 1e-6f) << i;
}

// Pieces born behind a half-transparent picture (alpha 0.7, red on the left,
// blue on the right) carry the colour of their birthplace: each tile holds
// the picture around its piece, and the piece fills in the picture's alpha
// in its own colour.
TEST_F(GlDebrisComposite, NewbornPieceShowsItsOwnSnapshot) {
  rig.setSource(Grid(kW, kH, [](float u, float) {
    return u < 0.5f ? Vec4{0.7f, 0.0f, 0.0f, 0.7f} : Vec4{0.0f, 0.0f, 0.7f, 0.7f};
  }));
  rig.setFields(bodyField(),
                Grid(4, 4,
                     [](float, float) {
                       return Vec4{0.1f, 0.0f, 0.0f, 0.0f};
                     }),
                nullptr);
  rig.setState(std::vector<Piece>(kPieceCount));
  DebrisFrame frame;
  frame.materialEntry = kFragment;
  frame.amount = 0.35f;
  rig.step(frame);

  const std::vector<Piece> state = rig.state();
  const std::vector<Vec4> atlas = rig.atlas();
  int checked = 0;
  for (int i = 0; i < kPieceCount; ++i) {
    const Piece& p = state[i];
    if (!p.spawned()) continue;
    const float x = p.s0[0], y = p.s0[1];
    if (std::abs(x - 0.5f) < 0.1f || x < 0.05f || x > 0.95f || y < 0.1f || y > 0.9f) continue;
    const bool red = x < 0.5f;
    const int tx = (i % kAtlasColumns) * kTileSize + kTileSize / 2;
    const int ty = (i / kAtlasColumns) * kTileSize + kTileSize / 2;
    const Vec4& tile = atlas[static_cast<size_t>(ty) * kAtlasWidth + tx];
    const Vec4 expected = rig.sourceGrid().sample(x, y);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(tile[c], expected[c], 2.0f / 255.0f) << "piece " << i;

    const Vec4 o = rig.outputAt(x, y);
    EXPECT_GT(o[3], 0.85f) << "piece " << i << " fills in the picture's alpha";
    EXPECT_GT(red ? o[0] : o[2], 0.5f) << "piece " << i;
    EXPECT_LT(red ? o[2] : o[0], 0.02f) << "piece " << i << " keeps its birthplace's colour";
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

TEST_F(GlDebrisComposite, DepthDecidesWhetherAPieceIsInFrontOrBehind) {
  // Opaque grey on the left half, transparent on the right.
  rig.setSource(Grid(kW, kH, [](float u, float) {
    return u < 0.5f ? Vec4{0.5f, 0.5f, 0.5f, 1.0f} : Vec4{};
  }));
  struct Case {
    const char* what;
    float x, y, z;
    bool shows;
  };
  const Case cases[] = {{"behind the opaque picture", 0.25f, 0.5f, 0.5f, false},
                        {"behind where the picture is transparent", 0.75f, 0.5f, 0.5f, true},
                        {"in front of the opaque picture", 0.25f, 0.75f, -0.5f, true}};
  std::vector<Piece> state(kPieceCount);
  for (int i = 0; i < 3; ++i) {
    state[i] = resting(cases[i].x, cases[i].y, cases[i].z, 0.06f);
    rig.setTile(i, {0.0f, 1.0f, 0.0f, 1.0f});  // green snapshots
  }
  rig.setState(state);
  quietStep(kFragment);
  for (const Case& c : cases) {
    const auto [u, v] = projected(c.x, c.y, c.z);
    const Vec4 o = rig.outputAt(u, v);
    const Vec4 f = rig.sourceGrid().sample(u, v);
    if (c.shows) {
      EXPECT_GT(o[1] - o[0], 0.2f) << c.what << ": green shows";
      EXPECT_GT(o[3], 0.5f) << c.what;
    } else {
      for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(o[ch], f[ch], 1e-6f) << c.what;
    }
  }
}

// A "Digital" piece is a square on a grid of its own size: it is drawn
// around the centre of its grid cell, not around its position. Pieces whose
// flicker draw is below 0.18 are not drawn in this 1/15 s.
TEST_F(GlDebrisComposite, DigitalPiecesSnapToTheirGridAndFlicker) {
  rig.setSource(Grid(4, 4, [](float, float) { return Vec4{}; }));
  int shown = -1, hidden = -1;
  for (int i = 0; i < kPieceCount && (shown < 0 || hidden < 0); ++i) {
    const float draw = hash(static_cast<float>(i), 0.0f);  // the flicker draw in the first 1/15 s
    if (draw >= 0.25f && shown < 0) shown = i;
    if (draw < 0.15f && hidden < 0) hidden = i;
  }
  ASSERT_GE(shown, 0);
  ASSERT_GE(hidden, 0);

  // Size 0.1: cells of 0.1 in P space. The shown piece sits 0.04 right of
  // and 0.04 above the centre (0.85, 0.55) of its cell.
  const float q = 0.1f, cellX = 0.85f, cellY = 0.55f;
  std::vector<Piece> state(kPieceCount);
  state[shown] = resting((cellX + 0.04f) / kAspect, cellY + 0.04f, 0.0f, q);
  state[hidden] = resting(0.25f / kAspect, 0.25f, 0.0f, q);
  for (int i : {shown, hidden}) rig.setTile(i, {1.0f, 1.0f, 1.0f, 1.0f});
  rig.setState(state);
  quietStep(kDigital);

  auto alphaAtP = [&](float px, float py) { return rig.outputAt(px / kAspect, py)[3]; };
  EXPECT_GT(alphaAtP(cellX, cellY), 0.9f);
  EXPECT_GT(alphaAtP(cellX - 0.6f * q, cellY), 0.9f) << "the snapped square reaches left";
  EXPECT_LT(alphaAtP(cellX + 0.9f * q, cellY), 0.01f) << "and not as far right as unsnapped";
  EXPECT_LT(alphaAtP(cellX, cellY + 0.9f * q), 0.01f) << "nor as far up";
  EXPECT_LT(alphaAtP(0.25f, 0.25f), 0.01f) << "the flickering piece is out";
}

// A crowd of pieces of every material, flung hard over a picture that is
// partly transparent and partly not premultiplied at all: every output
// texel is still a valid premultiplied colour.
TEST_F(GlDebrisComposite, ManyPiecesGiveAValidPremultipliedPicture) {
  rig.setSource(Grid(kW, kH, [](float u, float v) {
    if (v < 0.3f) return Vec4{0.9f, 0.2f, 0.8f, 0.6f};  // colour above alpha
    return Vec4{u * 0.8f, v * 0.8f, 0.3f, 0.8f};
  }));
  rig.setFields(bodyField(),
                Grid(4, 4,
                     [](float, float) {
                       return Vec4{1.5f, 1.0f, 0.0f, 0.0f};
                     }),
                nullptr);
  for (int entry = kFragment; entry <= kDigital; ++entry) {
    rig.setState(std::vector<Piece>(kPieceCount));
    DebrisFrame frame;
    frame.materialEntry = entry;
    frame.amount = 1.0f;
    frame.inertia = 2.0f;
    int living = 0;
    for (int n = 0; n < 6; ++n) {
      rig.step(frame);
      EXPECT_EQ(invalidPremultiplied(rig.output()), 0) << "entry " << entry << " step " << n;
    }
    for (const Piece& p : rig.state()) living += p.life() > 0.0f;
    EXPECT_GT(living, 40) << "entry " << entry;
  }
}

// The step packs the piece table through the pixel pack buffer from each
// state target and binds it as a uniform block. The table holds the state
// exactly even when the pack settings a host left would shift, byte-swap or
// clamp it, and every binding and setting the step borrows is back
// afterwards, a ranged uniform binding included, with unit 1 active.
TEST_F(GlDebrisComposite, StepPacksTheStateExactlyAndPutsBackWhatItBorrows) {
  std::vector<Piece> state(kPieceCount);
  for (int i = 0; i < kPieceCount; i += 3)
    state[i] = resting(0.01f * i - 0.2f, 1.3f - 0.01f * i, 0.1f * (i % 7) - 0.3f, 0.02f, 0.9f);
  rig.setState(state);

  GLuint buffers[2] = {0, 0};
  glGenBuffers(2, buffers);
  glBindBuffer(GL_UNIFORM_BUFFER, buffers[0]);
  glBufferData(GL_UNIFORM_BUFFER, 512, nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[1]);
  glBufferData(GL_PIXEL_PACK_BUFFER, 512, nullptr, GL_STREAM_READ);
  glBindBufferRange(GL_UNIFORM_BUFFER, 0, buffers[0], 256, 128);
  glBindBuffer(GL_UNIFORM_BUFFER, buffers[1]);
  ffglex::FFGLFBO drawTo, readFrom;
  ASSERT_TRUE(drawTo.Create(kW, kH, GL_RGBA8));
  ASSERT_TRUE(readFrom.Create(4, 4, GL_RGBA8));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawTo.GetGLID());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom.GetGLID());
  glPixelStorei(GL_PACK_SKIP_PIXELS, 5);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_TRUE);
  glClampColor(GL_CLAMP_READ_COLOR, GL_TRUE);
  const GLint viewport[4] = {0, 0, kW, kH};
  glViewport(0, 0, kW, kH);

  DebrisFrame frame;
  frame.source = rig.sourceTexture();
  frame.amount = 0.0f;
  frame.collide = 0.0f;
  rig.system().run(frame, viewport, rig.quad());

  auto get = [](GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
  };
  GLint indexed = 0;
  GLint64 start = 0, size = 0;
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &indexed);
  glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 0, &start);
  glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, 0, &size);
  EXPECT_EQ(get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(drawTo.GetGLID()));
  EXPECT_EQ(get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(readFrom.GetGLID()));
  EXPECT_EQ(get(GL_PIXEL_PACK_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
  EXPECT_EQ(get(GL_UNIFORM_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
  EXPECT_EQ(indexed, static_cast<GLint>(buffers[0]));
  EXPECT_EQ(start, 256);
  EXPECT_EQ(size, 128);
  EXPECT_EQ(get(GL_PACK_SKIP_PIXELS), 5);
  EXPECT_EQ(get(GL_PACK_SWAP_BYTES), GL_TRUE);
  EXPECT_EQ(get(GL_CLAMP_READ_COLOR), GL_TRUE);
  EXPECT_EQ(get(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
  EXPECT_EQ(get(GL_CURRENT_PROGRAM), 0);

  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glClampColor(GL_CLAMP_READ_COLOR, GL_FIXED_ONLY);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
  glDeleteBuffers(2, buffers);
  drawTo.Release();
  readFrom.Release();

  // The table's state rows against the state the step wrote.
  std::vector<Vec4> table(static_cast<size_t>(kStateTextureCount) * kPieceCount);
  glBindBuffer(GL_UNIFORM_BUFFER, rig.system().pieceTable().id());
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(table.size() * sizeof(Vec4)),
                     table.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  const std::vector<Piece> now = rig.state();
  ASSERT_GT(now[3].life(), 0.0f);
  for (int i = 0; i < kPieceCount; ++i) {
    ASSERT_EQ(table[i], now[i].s0) << "piece " << i;
    ASSERT_EQ(table[kPieceCount + i], now[i].s1) << "piece " << i;
    ASSERT_EQ(table[2 * kPieceCount + i], now[i].s2) << "piece " << i;
    ASSERT_EQ(table[3 * kPieceCount + i], now[i].s3) << "piece " << i;
  }
}

}  // namespace
}  // namespace kiln::debris::testing
