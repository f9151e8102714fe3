// The brand GLSL section on llvmpipe: a probe effect on the brand layer
// writes chosen function results into a float row, or draws a flat frame
// that the framework's wrapper passes through brandScreen; both are compared
// with values worked out on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/ffglex.h"
#include "ffgl/program.h"
#include "gl_support.h"
#include "test_branded.h"

namespace kiln::brand::testing {
namespace {

using kiln::testing::expectTexel;
using kiln::testing::readTexels;
using kiln::testing::Texel;

const char* const kProbeSource = R"glsl(
uniform int probeMode;
uniform vec4 frameColour;
vec4 probe(int k)
{
    vec2 org = vec2(0.3, 0.2);
    float h = 0.1;
    if (k == 0) return brandLogoPML(vec2(0.5, 0.9), 0.0);
    if (k == 1) return brandLogoPML(vec2(0.5, 0.1), 0.0);
    if (k == 2) return brandLogoPML(vec2(0.5, 0.5), 1.0);
    if (k == 3) return brandLogoPML(vec2(1.2, 0.5), 0.0) + brandLogoPML(vec2(0.5, -0.01), 0.0);
    if (k == 4) return brandLogoPM(vec2(0.25, 0.75));
    if (k == 5) return vec4(brandLogoLod(1.0), brandLogoLod(0.125), brandLogoLod(100.0), brandLogoAsp());
    if (k == 6) return vec4(float(brandHasLogo()), float(brandWithText()), brandLogoGap(0.2), 0.0);
    // Beside and after a line at (1.0, 0.4), 0.2 tall: see the test for the boxes.
    if (k == 7) return brandLogoBeside(vec2(0.24 + 0.375, 0.2525 + 0.3), vec2(1.0, 0.4), 0.2);
    if (k == 8) return brandLogoAfter(vec2(1.63 + 0.375, 0.2525 + 0.075), vec2(1.0, 0.4), 0.2, 0.5);
    if (k == 9) return brandLogoAt(vec2(0.5 + 0.3, 0.5 + 0.2), vec2(0.5, 0.5), 0.4);
    if (k == 10) return vec4(brandInk(0, vec2(1.1, 0.25)), brandInk(0, vec2(1.9, 0.9)),
                             brandInk(0, vec2(2.1, 0.5)), brandInk(0, vec2(1.0, -0.1)));
    if (k == 11) return vec4(brandInk(1, vec2(0.5, 0.5)), brandInk(1, vec2(0.0, 0.5)),
                             brandInk(2, vec2(0.5, 0.5)), brandInk(-1, vec2(0.5, 0.5)));
    if (k == 12) return vec4(brandW(0), brandW(1), brandW(2), brandW(-1));
    if (k == 13) return vec4(brandText(0, vec2(0.41, 0.225), org, h), brandL(0, vec2(0.41, 0.225), org, h),
                             brandR(0, vec2(0.21, 0.225), org, h), brandC(0, vec2(0.31, 0.225), org, h));
    if (k == 14) return vec4(brandL(0, vec2(0.505, 0.225), org, h), brandLB(0, vec2(0.505, 0.225), org, h, 1.0),
                             brandR(0, vec2(0.095, 0.225), org, h), brandRB(0, vec2(0.095, 0.225), org, h, 1.0));
    return vec4(-1.0);
}
void main()
{
    if (probeMode == 1) {
        fragColor = frameColour;
    } else {
        fragColor = probe(int(floor(gl_FragCoord.x)));
    }
}
)glsl";
constexpr int kProbeCount = 15;

// Brand uniforms of one run.
struct Brand {
  Texel info = {1, 2, 1, 0.5f};  // loaded, aspect, placement, opacity
  Texel pos = {0, 0, 1, 4};      // x, y, size, texture height
};

constexpr Texel kRed = {1, 0, 0, 1}, kBlue = {0, 0, 1, 1}, kGreen = {0, 1, 0, 1};

Texel scaled(Texel t, float s) {
  for (float& v : t) v *= s;
  return t;
}

// Text texture byte at texel (x, y), y in upload order.
uint8_t inkByte(int x, int y) { return static_cast<uint8_t>(4 * (x + 8 * y) + 2); }
float ink(int x, int y) { return inkByte(x, y) / 255.0f; }

class GlBrandKit : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    BrandedOptions o;
    o.source = kProbeSource;
    effect = std::make_unique<TestBranded>(o);
    ASSERT_TRUE(program.Compile(effect->MainVertexText(), effect->BuildMainFragmentText()));
    ASSERT_TRUE(quad.Initialise());

    // Logo: level 0 is 4 x 4, its first two rows (the top of the picture)
    // red and the last two blue; level 1 green, level 2 white.
    glGenTextures(1, &logo);
    glBindTexture(GL_TEXTURE_2D, logo);
    std::vector<uint8_t> level0(4 * 4 * 4), level1(2 * 2 * 4, 0), level2 = {255, 255, 255, 255};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        uint8_t* p = &level0[(y * 4 + x) * 4];
        p[0] = y < 2 ? 255 : 0;
        p[1] = 0;
        p[2] = y < 2 ? 0 : 255;
        p[3] = 255;
      }
    for (int i = 0; i < 4; ++i) level1[i * 4 + 1] = level1[i * 4 + 3] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
    glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, level2.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Brand text: 8 x 8 single channel, a distinct value per texel.
    std::vector<uint8_t> text(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) text[y * 8 + x] = inkByte(x, y);
    glGenTextures(1, &textTexture);
    glBindTexture(GL_TEXTURE_2D, textTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 8, 8, 0, GL_RED, GL_UNSIGNED_BYTE, text.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  void TearDown() override {
    program.Release();
    quad.Release();
    target.Release();
    glDeleteTextures(1, &logo);
    glDeleteTextures(1, &textTexture);
  }

  // Draws the probe effect into a width x height float target with the given
  // brand uniforms; `resolution` is what the shader is told the frame is.
  std::vector<Texel> run(int mode, int width, int height, const Brand& brand,
                         std::array<float, 2> resolution, Texel frame = {}) {
    if (target.GetWidth() != width || target.GetHeight() != height) {
      target.Release();
      EXPECT_TRUE(target.Create(width, height, GL_RGBA32F));
    }
    ffglex::ScopedFBOBinding bind(target.GetGLID());
    glViewport(0, 0, width, height);
    program.Use();
    program.Set("probeMode", mode);
    program.Set("frameColour", frame[0], frame[1], frame[2], frame[3]);
    program.Set("maxUV", 1.0f, 1.0f);
    program.Set("resolution", resolution[0], resolution[1]);
    program.Set("brandLogoInfo", brand.info[0], brand.info[1], brand.info[2], brand.info[3]);
    program.Set("brandLogoPos", brand.pos[0], brand.pos[1], brand.pos[2], brand.pos[3]);
    program.Set("brandLogo", 13);
    program.Set("brandTex", 14);
    program.Set("brandLines", 2);
    const float rows[8] = {0.5f, 0.0f, 2 / 8.0f, 2.0f, 1 / 8.0f, 2 / 8.0f, 4 / 8.0f, 0.0f};
    glUniform4fv(program.FindUniform("brandRow"), 2, rows);
    glActiveTexture(GL_TEXTURE13);
    glBindTexture(GL_TEXTURE_2D, logo);
    glActiveTexture(GL_TEXTURE14);
    glBindTexture(GL_TEXTURE_2D, textTexture);
    quad.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE13);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);

    return readTexels(target.GetGLID(), width, height);
  }

  std::vector<Texel> probes(const Brand& brand) {
    return run(0, kProbeCount, 1, brand, {200.0f, 100.0f});
  }

  std::unique_ptr<TestBranded> effect;
  ffglex::FFGLShader program;
  ffglex::FFGLScreenQuad quad;
  ffglex::FFGLFBO target;
  GLuint logo = 0;
  GLuint textTexture = 0;
};

TEST_F(GlBrandKit, LogoFunctions) {
  // "With Text", aspect 2, opacity 0.5, size 1.5, offset (0.1, -0.1).
  Brand brand;
  brand.pos = {0.1f, -0.1f, 1.5f, 4};
  std::vector<Texel> r = probes(brand);
  expectTexel(r[0], scaled(kRed, 0.5f), 1e-6f, "top of the logo is its first row");
  expectTexel(r[1], scaled(kBlue, 0.5f), 1e-6f, "bottom of the logo");
  expectTexel(r[2], scaled(kGreen, 0.5f), 1e-6f, "explicit level 1");
  expectTexel(r[3], {0, 0, 0, 0}, 0.0f, "outside the box");
  expectTexel(r[4], scaled(kRed, 0.5f), 1e-6f, "brandLogoPM");
  expectTexel(r[6], {1, 1, 0.2f * 1.25f * 1.5f * 2 + 0.2f * 0.35f, 0}, 1e-5f, "gap");
  // Beside: lh = 0.375, corner (1.0 - 0.82, 0.3125) + (0.06, -0.06); probe at q (0.5, 0.8).
  expectTexel(r[7], scaled(kRed, 0.5f), 1e-6f, "beside");
  // After: corner (1.0 + 0.5 + 0.07, 0.3125) + (0.06, -0.06); probe at q (0.5, 0.2).
  expectTexel(r[8], scaled(kBlue, 0.5f), 1e-6f, "after");
  expectTexel(r[9], scaled(kBlue, 0.5f), 1e-6f, "at: box 0.4 tall, 0.8 wide");

  // A box 100 pixels tall from a texture 800 texels tall samples level 3.
  brand.pos = {0, 0, 1, 800};
  brand.info[1] = 0.01f;  // aspect floored at 0.05
  r = probes(brand);
  expectTexel(r[5], {3.0f, 6.0f, 0.0f, 0.05f}, 1e-5f, "levels and aspect");

  // "Off": beside and after draw nothing, the box functions still draw.
  brand = Brand{};
  brand.info[2] = 0;
  brand.pos = {0.1f, -0.1f, 1.5f, 4};
  r = probes(brand);
  expectTexel(r[6], {1, 0, 0, 0}, 0.0f, "off: no text placement, no gap");
  expectTexel(r[7], {0, 0, 0, 0}, 0.0f, "off: beside");
  expectTexel(r[8], {0, 0, 0, 0}, 0.0f, "off: after");
  expectTexel(r[0], scaled(kRed, 0.5f), 1e-6f, "off: the box still samples");

  // No logo loaded: everything transparent.
  brand.info = {0, 2, 1, 1};
  r = probes(brand);
  for (int k : {0, 4, 7, 8, 9}) expectTexel(r[k], {0, 0, 0, 0}, 0.0f, "no logo");
  expectTexel(r[6], {0, 0, 0, 0}, 0.0f, "no logo: flags");
}

TEST_F(GlBrandKit, TextLineFunctions) {
  const std::vector<Texel> r = probes(Brand{});
  // Line 0: half the width, texel rows 0..1, 2 line heights long; q.y = 0 is
  // its bottom edge (row 1), q.y = 1 its top (row 0). q.x = 1.1 reads texel 2.
  expectTexel(r[10], {ink(2, 1), ink(3, 0), 0, 0}, 1e-6f, "ink of line 0");
  // Line 1 has length 0: nothing right of its start; line 2 and -1 do not exist.
  expectTexel(r[11], {0, ink(0, 3), 0, 0}, 1e-6f, "empty and missing lines");
  expectTexel(r[12], {2, 0, 0, 0}, 0.0f, "line lengths");
  const float v = ink(2, 1);
  expectTexel(r[13], {v, v, v, v}, 1e-6f, "text, left, right and centre alignment");
  expectTexel(r[14], {0, ink(3, 1), 0, ink(0, 1)}, 1e-6f, "bold copies");
}

// Bottom-left corner of the screen logo, as the placement rules give it.
std::array<float, 3> screenBox(int place, float A, const Brand& b) {
  float h = 0.16f * b.pos[2];
  float w = h * std::max(b.info[1], 0.05f);
  if (w > 0.92f * A) {
    h *= 0.92f * A / w;
    w = 0.92f * A;
  }
  const float m = 0.045f;
  float x = (A - w) * 0.5f, y = (1 - h) * 0.5f;
  if (place == 2) x = m, y = 1 - m - h;
  if (place == 3) x = A - m - w, y = 1 - m - h;
  if (place == 4) x = m, y = m;
  if (place == 5) x = A - m - w, y = m;
  return {x + b.pos[0] * A, y + b.pos[1], h};
}

TEST_F(GlBrandKit, ScreenLogoPlacements) {
  constexpr int W = 128, H = 72;
  const float A = static_cast<float>(W) / H;
  const Texel frame = {0.1f, 0.2f, 0.3f, 0.5f};
  struct Case {
    const char* what;
    Brand brand;
    bool draws;
  };
  const Case cases[] = {
      {"off", {{1, 1.5f, 0, 1}, {0, 0, 2, 4}}, false},
      {"with text", {{1, 1.5f, 1, 1}, {0, 0, 2, 4}}, false},
      {"no logo loaded", {{0, 1.5f, 4, 1}, {0, 0, 2, 4}}, false},
      {"top left", {{1, 1.5f, 2, 1}, {0, 0, 2, 4}}, true},
      {"top right", {{1, 1.5f, 3, 0.5f}, {0, 0, 2, 4}}, true},
      {"bottom left", {{1, 1.5f, 4, 1}, {0, 0, 2, 4}}, true},
      {"bottom right", {{1, 1.5f, 5, 1}, {0, 0, 2, 4}}, true},
      {"centre", {{1, 1.5f, 6, 1}, {0, 0, 2, 4}}, true},
      {"top right moved a quarter frame right", {{1, 1.5f, 3, 1}, {0.25f, 0, 2, 4}}, true},
      {"bottom left moved up", {{1, 1.5f, 4, 1}, {0, 0.3f, 2, 4}}, true},
      {"very wide logo at size 4", {{1, 20.0f, 6, 1}, {0, 0, 4, 4}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Texel> out = run(1, W, H, c.brand, {float(W), float(H)}, frame);
    const auto [bx, by, h] = screenBox(static_cast<int>(c.brand.info[2] + 0.5f), A, c.brand);
    const float w = h * std::max(c.brand.info[1], 0.05f);
    int inside = 0, wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Texel& got = out[static_cast<size_t>(y) * W + x];
        const float qx = ((x + 0.5f) / W * A - bx) / w, qy = ((y + 0.5f) / H - by) / h;
        const float mx = 1.0f / (W * w / A), my = 1.0f / (H * h);  // one pixel in q units
        const bool in =
            qx > mx && qx < 1 - mx && qy > my && qy < 1 - my && std::abs(qy - 0.5f) > my;
        const bool out_ = qx < -mx || qx > 1 + mx || qy < -my || qy > 1 + my;
        Texel want = frame;
        if (c.draws && in) {
          const Texel l = scaled(qy > 0.5f ? kRed : kBlue, c.brand.info[3]);
          for (int k = 0; k < 4; ++k) want[k] = l[k] + frame[k] * (1 - l[3]);
          ++inside;
        } else if (c.draws && !out_) {
          continue;  // box border pixels
        }
        for (int k = 0; k < 4; ++k) {
          if (std::abs(got[k] - want[k]) > 1e-5f) {
            ++wrong;
            break;
          }
        }
      }
    EXPECT_EQ(wrong, 0);
    if (c.draws) {
      EXPECT_GT(inside, 40);
    }
  }
}

// GL teardown forgets the logo so the next frame looks for it again; the
// request and the last picture's shape are kept.
TEST_F(GlBrandKit, TeardownForcesALogoReload) {
  TestBranded fx;
  fx.hasLogo_ = true;
  fx.logoAspect_ = 2.5f;
  fx.lastLogoRequest_ = "C:/logo.png";
  fx.lastLogoPath_ = "C:/logo.png";
  fx.lastLogoStamp_ = 1234;
  fx.nextLogoCheck_ = 99.0;
  fx.Clean();
  EXPECT_FALSE(fx.hasLogo_);
  EXPECT_EQ(fx.lastLogoPath_, "");
  EXPECT_EQ(fx.lastLogoStamp_, -1);
  EXPECT_EQ(fx.nextLogoCheck_, 0.0);
  EXPECT_EQ(fx.lastLogoRequest_, "C:/logo.png");
  EXPECT_EQ(fx.logoAspect_, 2.5f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kiln::brand::testing
