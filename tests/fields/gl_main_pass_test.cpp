// The main pass of the frame on llvmpipe, seen from inside the effect: the
// units and uniforms it binds (and that the effect can sample), the hooks
// around the draw, the 75 % render scale at 1920 x 1080, and the wrapper's
// finishing steps (generic inertia shift, Studio 3D, motion reveal) against
// CPU references.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gl_support.h"
#include "gpu/pass_support.h"
#include "host_rig.h"
#include "test_effect.h"

namespace kiln::fields::testing {
namespace {

using kiln::testing::discPicture;
using kiln::testing::paint;
using kiln::testing::readTexels;
using kiln::testing::TestEffect;
using kiln::testing::TestEffectOptions;
using kiln::testing::Texel;

// A test effect with a chosen source that records the framework hooks and
// can act just before the draw (with the main program in use and every unit
// bound). It draws with the whole main program, so that every sampler and
// uniform of the framework is in it whatever the values.
class FieldProbe : public TestEffect {
 public:
  explicit FieldProbe(const TestEffectOptions& o) : TestEffect(o) {}
  GLuint program() const { return shader_.GetGLID(); }

  std::vector<std::string> calls;
  std::function<void(FieldProbe&)> atDraw;
  kiln::framework::FrameRecord frame;  // as the last beforeDraw was handed it

 protected:
  uint32_t MainVariant() const override { return 0; }
  void fieldsReady() override { calls.push_back("fieldsReady"); }
  void bindBrand(GLuint) override { calls.push_back("bindBrand"); }
  void beforeDraw(const kiln::framework::FrameRecord& f) override {
    calls.push_back("beforeDraw");
    frame = f;
    if (atDraw) atDraw(*this);
  }
  void afterDraw() override { calls.push_back("afterDraw"); }
  void unbindBrand() override { calls.push_back("unbindBrand"); }
};

TestEffectOptions withSource(const char* source, bool branded = false) {
  TestEffectOptions o;
  o.source = source;
  o.branded = branded;
  return o;
}

constexpr uint8_t kGrey[3] = {128, 128, 128};

class GlMainPass : public kiln::testing::GlTest {
 protected:
  void TearDown() override {
    rig.release();
    for (GLuint t : textures) glDeleteTextures(1, &t);
  }
  // A constant RGBA float texture to bind in place of a field.
  GLuint constantTexture(Texel value) {
    std::vector<Texel> texels(16, value);
    textures.push_back(kiln::testing::makeTexture(4, 4, GL_RGBA32F, GL_FLOAT, texels.data()));
    return textures.back();
  }

  kiln::testing::HostRig rig;
  std::vector<GLuint> textures;
};

// Bilinear sample of a w x h texel grid (rows bottom first) at uv, with
// clamp to edge, as the GPU's linear filter does it.
Texel sampleLinear(const std::vector<Texel>& t, int w, int h, double u, double v) {
  const double x = u * w - 0.5, y = v * h - 0.5;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  auto texel = [&](int i, int j) -> const Texel& {
    return t[static_cast<size_t>(std::clamp(j, 0, h - 1)) * w + std::clamp(i, 0, w - 1)];
  };
  Texel out{};
  for (int ch = 0; ch < 4; ++ch)
    out[ch] = static_cast<float>(
        (1 - fy) * ((1 - fx) * texel(x0, y0)[ch] + fx * texel(x0 + 1, y0)[ch]) +
        fy * ((1 - fx) * texel(x0, y0 + 1)[ch] + fx * texel(x0 + 1, y0 + 1)[ch]));
  return out;
}

// ---- units, uniforms and hooks ----

// What the main pass has set up when the effect is about to draw.
struct DrawState {
  GLint activeUnit = 0, program = 0;
  std::map<int, GLint> bound;         // 2D texture per unit
  std::map<std::string, GLint> unit;  // sampler uniform -> unit
  float maxUV[2] = {}, fieldTexel[2] = {}, resolution[2] = {};
};

DrawState captureDrawState(GLuint program) {
  DrawState s;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
  glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  for (int unit : {0, 1, 3, 5, 6, 15}) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound[unit]);
  }
  glActiveTexture(static_cast<GLenum>(s.activeUnit));
  for (const char* name :
       {"inputTexture", "maskField", "motionField", "physField", "revealField", "inertiaField"})
    glGetUniformiv(program, glGetUniformLocation(program, name), &s.unit[name]);
  glGetUniformfv(program, glGetUniformLocation(program, "maxUV"), s.maxUV);
  glGetUniformfv(program, glGetUniformLocation(program, "fieldTexel"), s.fieldTexel);
  glGetUniformfv(program, glGetUniformLocation(program, "resolution"), s.resolution);
  return s;
}

// Mask coverage in r and the motion field's luminance in g, both sampled by
// the effect at the picture position; the input's alpha at the displaced
// position in b keeps the inertia shift (and its uniforms) alive.
const char* const kFieldSampler =
    "\nvoid main()\n{\n"
    "    vec2 p = fxUV0 / maxUV;\n"
    "    float a = texture(inputTexture, i_uv).a;\n"
    "    fragColor = vec4(texture(maskField, p).r, texture(motionField, p).b, a, 1.0);\n"
    "}\n";

TEST_F(GlMainPass, UnitsAndUniformsAreBoundAsTheEffectExpects) {
  struct Case {
    const char* what;
    int w, h;
    bool probeFields;
  };
  // Whatever the size, the body spring's state is on unit 15.
  for (const Case& c : {Case{"64 x 48", 64, 48, true}, Case{"2048 x 2048", 2048, 2048, false}}) {
    FieldProbe fx(withSource(kFieldSampler));
    ASSERT_TRUE(rig.open(c.w, c.h, discPicture(64, 48, 24.0, 20.0, 12.0, kGrey), 128, 64));
    ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
    // The reveal history runs, but the wrapper's reveal step keeps all but
    // 0.2 % of the effect.
    fx.set("Motion_Mode", 1.0f);
    fx.set("Motion", 0.002f);
    fx.set("Render_Scale", 1.0f);
    DrawState s;
    fx.atDraw = [&s](FieldProbe& p) { s = captureDrawState(p.program()); };
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;

    EXPECT_EQ(s.activeUnit, GL_TEXTURE1) << c.what;
    EXPECT_EQ(static_cast<GLuint>(s.program), fx.program()) << c.what;
    const std::map<std::string, GLint> units = {{"inputTexture", 0}, {"maskField", 1},
                                                {"motionField", 3},  {"physField", 5},
                                                {"revealField", 6},  {"inertiaField", 15}};
    EXPECT_EQ(s.unit, units) << c.what;
    // The stabiliser ran (person scope, edge smoothing), so the input is its copy.
    EXPECT_EQ(s.bound[0],
              static_cast<GLint>(fx.inputStabiliser().latestStabilised().GetTextureID()));
    EXPECT_EQ(s.bound[1], static_cast<GLint>(fx.maskFieldPass().latest().GetTextureID()));
    EXPECT_EQ(s.bound[3], static_cast<GLint>(fx.motionFieldPass().latest().GetTextureID()));
    EXPECT_EQ(s.bound[5], static_cast<GLint>(fx.physicsFieldPass().latest().GetTextureID()));
    EXPECT_EQ(s.bound[6], static_cast<GLint>(fx.inputStabiliser().revealTexture()));
    EXPECT_NE(s.bound[6], 0);
    EXPECT_EQ(s.bound[15], static_cast<GLint>(fx.bodySpringPass().latest().GetTextureID()))
        << c.what;
    EXPECT_FLOAT_EQ(s.maxUV[0], 0.5f);
    EXPECT_FLOAT_EQ(s.maxUV[1], 0.75f);
    const Size grid = fx.maskFieldPass().gridSize();
    EXPECT_EQ(grid.height, fieldHeightFor(c.w, c.h));
    EXPECT_FLOAT_EQ(s.fieldTexel[0], 1.0f / 480.0f);
    EXPECT_FLOAT_EQ(s.fieldTexel[1], 1.0f / grid.height);
    EXPECT_EQ(s.resolution[0], static_cast<float>(c.w));
    EXPECT_EQ(s.resolution[1], static_cast<float>(c.h));
    EXPECT_EQ(fx.frame.width, c.w);
    EXPECT_EQ(fx.frame.height, c.h);

    if (c.probeFields) {
      // The effect's samples are the fields' texels under its pixels.
      const ffglex::FFGLFBO& mask = fx.maskFieldPass().latest();
      const ffglex::FFGLFBO& motion = fx.motionFieldPass().latest();
      const auto maskTexels = readTexels(mask.GetGLID(), grid.width, grid.height);
      const auto motionTexels = readTexels(motion.GetGLID(), grid.width, grid.height);
      const host::Image out = rig.read();
      for (auto [x, row] : {std::pair{24, 20}, {31, 21}, {35, 20}, {50, 40}, {13, 14}}) {
        const double u = (x + 0.5) / c.w, v = (c.h - row - 0.5) / c.h;
        const Texel m = sampleLinear(maskTexels, grid.width, grid.height, u, v);
        const Texel l = sampleLinear(motionTexels, grid.width, grid.height, u, v);
        EXPECT_NEAR(out.pixel(x, row)[0], 255.0 * m[0], 1.5) << x << "," << row;
        EXPECT_NEAR(out.pixel(x, row)[1], 255.0 * l[2], 1.5) << x << "," << row;
      }
      EXPECT_EQ(out.pixel(24, 20)[0], 255);  // inside the disc
      EXPECT_EQ(out.pixel(50, 40)[0], 0);    // far outside
    }
    fx.DeInitGL();
  }
}

TEST_F(GlMainPass, HooksRunOncePerFrameInOrder) {
  FieldProbe fx(withSource(kFieldSampler, /*branded=*/true));
  ASSERT_TRUE(rig.open(32, 24, discPicture(32, 24, 16.0, 12.0, 6.0, kGrey)));
  ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  const std::vector<std::string> one = {"fieldsReady", "bindBrand", "beforeDraw", "afterDraw",
                                        "unbindBrand"};
  for (int frame = 1; frame <= 3; ++frame) {
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
    std::vector<std::string> expected;
    for (int i = 0; i < frame; ++i) expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(fx.calls, expected) << "after frame " << frame;
  }
  // A frame without input calls none of them.
  EXPECT_EQ(rig.frameWithInputs(fx, 0, nullptr), FF_FAIL);
  EXPECT_EQ(fx.calls.size(), 3 * one.size());
  fx.DeInitGL();
}

// ---- render scale ----

// Picture position in r and g, the width the main pass drew at in b.
const char* const kPositionProbe =
    "\nvoid main()\n{\n"
    "    vec2 p = fxUV0 / maxUV;\n"
    "    fragColor = vec4(p.x, p.y, resolution.x / 2048.0, 1.0);\n"
    "}\n";

TEST_F(GlMainPass, SeventyFivePercentAt1920x1080DrawsAt1440x810AndBlits) {
  FieldProbe fx(withSource(kPositionProbe));
  ASSERT_TRUE(rig.open(1920, 1080, discPicture(64, 36, 32.0, 18.0, 100.0, kGrey)));
  ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  fx.set("Render_Scale", 2.0f);
  GLint drawnInto[4] = {};
  fx.atDraw = [&drawnInto](FieldProbe&) { glGetIntegerv(GL_VIEWPORT, drawnInto); };
  fx.SetBeatInfo(128.0f, 0.5f);
  ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  // The effect is handed the size it draws at, and the bar clock and tempo
  // of the host that leads it.
  EXPECT_EQ(fx.frame.width, 1440);
  EXPECT_EQ(fx.frame.height, 810);
  EXPECT_FLOAT_EQ(fx.frame.bars, 0.5f);
  EXPECT_EQ(fx.frame.beatsPerMinute, 128.0f);
  EXPECT_EQ(fx.scaledOutputTarget().width(), 1440);
  EXPECT_EQ(fx.scaledOutputTarget().height(), 810);
  EXPECT_EQ(drawnInto[2], 1440);
  EXPECT_EQ(drawnInto[3], 810);
  const host::Image out = rig.read();
  for (auto [x, row] : {std::pair{0, 0}, {960, 540}, {1919, 1079}, {301, 877}}) {
    const uint8_t* px = out.pixel(x, row);
    // The upscale keeps the position ramps within a texel of the scaled picture.
    EXPECT_NEAR(px[0], 255.0 * (x + 0.5) / 1920, 1.5) << x << "," << row;
    EXPECT_NEAR(px[1], 255.0 * (1080 - row - 0.5) / 1080, 1.5) << x << "," << row;
    EXPECT_NEAR(px[2], 255.0 * 1440 / 2048, 1.0) << x << "," << row;
    EXPECT_EQ(px[3], 255);
  }
  fx.DeInitGL();
}

// ---- input padding ----

// The input read far above the picture through srcPM, as the lyric's shadow
// does near the top edge.
const char* const kAboveTheTop =
    "\nvoid main()\n{\n"
    "    fragColor = srcPM(vec2(fxUV0.x / maxUV.x, 1.2));\n"
    "}\n";

// A host that allocates the input larger than the picture (the rest is opaque
// magenta here): reads clamped to the picture's edge show its top row only.
TEST_F(GlMainPass, InputReadsNeverReachTheUnusedPartOfALargerTexture) {
  struct Case {
    const char* what;
    double alpha;
    uint8_t want[4];
  };
  for (const Case& c :
       {Case{"opaque grey", 1.0, {128, 128, 128, 255}}, Case{"transparent", 0.0, {0, 0, 0, 0}}}) {
    FieldProbe fx(withSource(kAboveTheTop));
    ASSERT_TRUE(rig.open(40, 30, paint(40, 30, kGrey, [&](int, int) { return c.alpha; }), 64, 64));
    ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
    fx.set("Inertia", 0.0f);
    fx.set("Edge_Smooth", 0.0f);  // the host's texture itself, not the stabilised copy
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
    const host::Image out = rig.read();
    for (int x : {0, 17, 39})
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(out.pixel(x, 0)[ch], c.want[ch], 1) << c.what << " x " << x << " ch " << ch;
    fx.DeInitGL();
  }
}

// ---- generic inertia ----

// The effect's shift (fxUV - fxUV0 over the picture) around 0.5, ten times enlarged.
const char* const kShiftProbe =
    "\nvoid main()\n{\n"
    "    vec2 d = (fxUV - fxUV0) / maxUV;\n"
    "    fragColor = vec4(0.5 + 10.0 * d, 0.0, 1.0);\n"
    "}\n";

TEST_F(GlMainPass, InertiaShiftIsCappedAndIgnoresTinyDisplacements) {
  struct Case {
    const char* what;
    double dx, dy, inertia;
    double shiftX, shiftY;  // expected fxUV - fxUV0 in picture units
  };
  const double s3 = [] {  // smoothstep(0.0015, 0.005, 0.003)
    const double t = (0.003 - 0.0015) / 0.0035;
    return t * t * (3 - 2 * t);
  }();
  const Case cases[] = {
      {"below 0.0015", 0.001, 0.0005, 1.0, 0.0, 0.0},
      {"eased in", 0.003, 0.0, 1.0, -0.003 * s3, 0.0},
      {"capped at 0.02", 0.03, 0.04, 1.0, -0.012, -0.016},
      {"cap times Inertia 2", 0.03, 0.04, 2.0, -0.024, -0.032},
      {"Inertia 0", 0.03, 0.04, 0.0, 0.0, 0.0},
  };
  FieldProbe fx(withSource(kShiftProbe));
  ASSERT_TRUE(rig.open(32, 24, discPicture(32, 24, 16.0, 12.0, 6.0, kGrey)));
  ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  ASSERT_TRUE(fx.hasGenericInertia());
  for (const Case& c : cases) {
    // A body spring displacement in place of the spring's state.
    const GLuint spring =
        constantTexture({static_cast<float>(c.dx), static_cast<float>(c.dy), 0.0f, 0.0f});
    fx.atDraw = [spring](FieldProbe&) { gpu::bindUnits({{15, spring}}); };
    fx.set("Inertia", static_cast<float>(c.inertia));
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS) << c.what;
    const host::Image out = rig.read();
    for (auto [x, row] : {std::pair{3, 3}, {16, 12}, {30, 20}}) {
      EXPECT_NEAR(out.pixel(x, row)[0], 255.0 * (0.5 + 10.0 * c.shiftX), 1.0) << c.what;
      EXPECT_NEAR(out.pixel(x, row)[1], 255.0 * (0.5 + 10.0 * c.shiftY), 1.0) << c.what;
    }
  }
  fx.DeInitGL();
}

// ---- Studio 3D ----

// Straight colour to RGB after the Studio 3D relief on a flat mask, where the
// normal is (0, 0, 1), the body is still and the occlusion is 1.
std::array<double, 3> reliefOnFlatMask(std::array<double, 3> c, double studio) {
  auto norm = [](std::array<double, 3> v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
  };
  const auto lk = norm({-0.45, 0.62, 0.62});
  const auto lf = norm({0.5, -0.3, 0.8});
  const auto hk = norm({lk[0], lk[1], lk[2] + 1.0});
  const double dk = lk[2], df = lf[2];
  const double coat = std::pow(hk[2], 110.0), broad = std::pow(hk[2], 14.0);
  const double key[3] = {1.0, 0.96, 0.9}, fill[3] = {0.75, 0.85, 1.0},
               specular[3] = {1.0, 0.97, 0.92};
  std::array<double, 3> lit{};
  for (int i = 0; i < 3; ++i) {
    lit[i] = c[i] * (key[i] * dk + fill[i] * 0.28 * df + 0.4) +
             specular[i] * (0.95 * coat + 0.18 * broad);
    lit[i] = 1.0 - std::exp(-1.7 * lit[i]);
  }
  const double grey = 0.299 * lit[0] + 0.587 * lit[1] + 0.114 * lit[2];
  const double amount = std::clamp(1.1 * 0.9 * studio, 0.0, 1.0);
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const double saturated = grey + (lit[i] - grey) * 1.18;
    out[i] = c[i] + (saturated - c[i]) * amount;
  }
  return out;
}

const char* const kInputEffect =
    "\nvoid main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n";

TEST_F(GlMainPass, StudioThreeDOnAFlatFullFrameMaskLightsWithAFlatNormal) {
  const uint8_t colour[3] = {204, 102, 51};
  FieldProbe fx(withSource(kInputEffect));
  ASSERT_TRUE(rig.open(32, 24, paint(32, 24, colour, [](int, int) { return 1.0; })));
  ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  fx.set("Scope", 0.0f);  // full frame: every field channel is 1, luma is flat
  for (double studio : {0.0, 0.001, 0.5, 1.0}) {
    fx.set("Studio_3D", static_cast<float>(studio));
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
    const auto expected = studio > 0.001 ? reliefOnFlatMask({0.8, 0.4, 0.2}, studio)
                                         : std::array<double, 3>{0.8, 0.4, 0.2};
    const host::Image out = rig.read();
    for (auto [x, row] : {std::pair{0, 0}, {16, 12}, {31, 23}, {5, 19}}) {
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(out.pixel(x, row)[ch], 255.0 * expected[ch], 1.5)
            << "Studio_3D " << studio << " at " << x << "," << row << " channel " << ch;
      EXPECT_EQ(out.pixel(x, row)[3], 255);
    }
  }
  fx.DeInitGL();
}

TEST_F(GlMainPass, StudioThreeDGivesEmptySurroundingsAtMostTheShadow) {
  constexpr int kW = 128, kH = 96;
  constexpr double kCx = 60.0, kCy = 44.0, kR = 20.0;
  FieldProbe fx(withSource(kInputEffect));
  ASSERT_TRUE(rig.open(kW, kH, discPicture(kW, kH, kCx, kCy, kR, kGrey)));
  ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  fx.set("Studio_3D", 1.0f);
  for (int frame = 0; frame < 4; ++frame) ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  const host::Image out = rig.read();
  int shaded = 0;
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) {
      const double d = std::hypot(x + 0.5 - kCx, row + 0.5 - kCy);
      if (d < kR + 4.0) continue;  // the figure and its rim
      const uint8_t* px = out.pixel(x, row);
      ASSERT_LE(std::max({px[0], px[1], px[2]}), 1) << "black shadow only at " << x << "," << row;
      ASSERT_LE(px[3], 255.0 * 0.9 * 0.7 + 1.0) << x << "," << row;  // shadow strength 0.7 x 0.9
      if (d > kR + 16.0) {
        ASSERT_EQ(px[3], 0) << "far from the figure at " << x << "," << row;
      }
      if (px[3] > 25) ++shaded;
    }
  EXPECT_GT(shaded, 10);  // the drop shadow is there, below and right of the figure
  EXPECT_GT(
      out.pixel(static_cast<int>(kCx + kR * 0.6) + 3, static_cast<int>(kCy + kR * 0.6) + 4)[3], 25);
  fx.DeInitGL();
}

// ---- motion reveal ----

TEST_F(GlMainPass, FullMotionRevealShowsThePlainInputOnceTheHistoryHasFaded) {
  constexpr int kW = 64, kH = 48;
  const uint8_t white[3] = {255, 255, 255};
  auto scene = [&](double cx) {
    return paint(kW, kH, white, [=](int x, int y) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - 24.0;
      return dx * dx + dy * dy <= 64.0 ? 1.0 : 0.5;  // white disc on opaque grey
    });
  };
  FieldProbe fx(
      withSource("\nvoid main()\n{\n    fragColor = vec4(0.0, texture(inputTexture, i_uv).a, 0.0, "
                 "1.0);\n}\n"));
  ASSERT_TRUE(rig.open(kW, kH, scene(20.0)));
  ASSERT_EQ(fx.InitGL(&rig.viewport), FF_SUCCESS);
  fx.set("Scope", 0.0f);
  fx.set("Motion_Mode", 1.0f);
  fx.set("Motion", 1.0f);
  fx.set("Motion_Decay", 0.5f);
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  double cx = 20.0;
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(rig.show(scene(cx += 6.0)));
    ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  }
  // Where the disc moves the effect (green) shows, elsewhere the input.
  host::Image out = rig.read();
  EXPECT_GT(out.pixel(static_cast<int>(cx) + 6, 24)[1], 250);
  EXPECT_LT(out.pixel(static_cast<int>(cx) + 6, 24)[0], 5);
  EXPECT_NEAR(out.pixel(55, 5)[0], 128, 1);

  for (int frame = 0; frame < 12; ++frame) ASSERT_EQ(rig.frame(fx), FF_SUCCESS);
  out = rig.read();
  const host::Image plain = scene(cx);
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x)
      for (int ch = 0; ch < 4; ++ch)
        ASSERT_NEAR(out.pixel(x, row)[ch], plain.pixel(x, row)[ch], 1) << x << "," << row;
  fx.DeInitGL();
}

}  // namespace
}  // namespace kiln::fields::testing
