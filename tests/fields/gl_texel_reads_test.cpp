// The field passes read texel by texel wherever a read falls on a texel
// centre of a texture of the pass's own size: the stabiliser's input when
// its texture has the pass's size and its previous copy, the two blurs, the
// smoothing, the motion field's history (the physics window has its own
// test). Each program is drawn here next to the one it replaced
// (tests/fields/glsl/former_*.glsl), both reading the same linearly
// filtered textures made of the moving performer, and the outputs must
// agree to rounding: a coordinate interpolated to a texel centre can be a
// hair off it, so filtering there blends in a trace of the neighbour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fields_tests_embedded.h"
#include "gl_support.h"
#include "gpu/pass_support.h"
#include "host/media/performer.h"
#include "kiln_fields_embedded.h"

namespace kiln::fields::testing {
namespace {

using kiln::testing::Texel;

constexpr int kW = 96;
constexpr int kH = 56;

// A linearly filtered texture of the performer at time t: RGBA8, or half
// floats (the field passes' own format) holding the same values.
GLuint performerTexture(double t, int w, int h, GLenum format) {
  const host::Image p = host::renderPerformer(w, h, t);
  GLuint id = 0;
  if (format == GL_RGBA8) {
    id = kiln::testing::makeTexture(w, h, GL_RGBA8, GL_UNSIGNED_BYTE, p.rgba.data());
  } else {
    std::vector<float> values(p.rgba.size());
    // A luminance ramp across the picture keeps every texel different.
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = p.rgba[i] / 255.0f + 0.001f * static_cast<float>((i / 4) % w);
    id = kiln::testing::makeTexture(w, h, format, GL_FLOAT, values.data());
  }
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

// One pass: its former and current fragment texts, the format it writes,
// and the uniforms and textures of a frame at time t (set on the program in
// use; the textures are returned to be deleted).
struct PassCase {
  const char* name;
  const char* former;
  const char* current;
  const char* defines;
  GLenum format;
  std::function<std::vector<GLuint>(ffglex::FFGLShader&, double)> setUp;
};

// The spacing of representable values at v in the target's format.
double spacingAt(double v, GLenum format) {
  if (format == GL_RGBA8) return 1.0 / 255.0;
  return std::ldexp(1.0, std::max(std::ilogb(std::max(std::abs(v), 1e-30)), -14) - 10);
}

class GlTexelReads : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(quad.Initialise());
  }
  void TearDown() override { quad.Release(); }

  ffglex::FFGLScreenQuad quad;
};

std::vector<GLuint> bind(ffglex::FFGLShader& program,
                         const std::vector<std::pair<const char*, GLuint>>& textures) {
  std::vector<GLuint> ids;
  for (size_t unit = 0; unit < textures.size(); ++unit) {
    program.Set(textures[unit].first, static_cast<int>(unit));
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, textures[unit].second);
    ids.push_back(textures[unit].second);
  }
  glActiveTexture(GL_TEXTURE0);
  return ids;
}

TEST_F(GlTexelReads, EachPassDrawsWhatItsFormerProgramDrewToRounding) {
  const auto field = [](double t) { return performerTexture(t, kW, kH, GL_RGBA16F); };
  const std::vector<PassCase> cases = {
      {"stabiliser, input of the pass's size", glsl::former_stabiliser_glsl,
       kiln::fields::glsl::stabiliser_glsl, "#define STAB_SAME_SIZE 1\n", GL_RGBA8,
       [](ffglex::FFGLShader& p, double t) {
         p.Set("amin", 0.3f);
         p.Set("warm", 1.0f);
         return bind(p, {{"inputTexture", performerTexture(t, kW, kH, GL_RGBA8)},
                         {"prevTex", performerTexture(t - 0.05, kW, kH, GL_RGBA8)}});
       }},
      {"blur, first run", glsl::former_blur_glsl, kiln::fields::glsl::blur_glsl, "", GL_RGBA16F,
       [&](ffglex::FFGLShader& p, double t) {
         p.Set("dir", 1.0f / kW, 0.0f);
         p.Set("passIndex", 0);
         return bind(p, {{"src", field(t)}});
       }},
      {"blur, second run", glsl::former_blur_glsl, kiln::fields::glsl::blur_glsl, "", GL_RGBA16F,
       [&](ffglex::FFGLShader& p, double t) {
         p.Set("dir", 0.0f, 1.0f / kH);
         p.Set("passIndex", 1);
         return bind(p, {{"src", field(t)}});
       }},
      {"smoothing", glsl::former_mask_smooth_glsl, glsl::separate_smoothing_glsl, "", GL_RGBA16F,
       [&](ffglex::FFGLShader& p, double t) {
         p.Set("amin", 0.2f);
         p.Set("warm", 1.0f);
         return bind(p, {{"curTex", field(t)}, {"prevTex", field(t - 0.05)}});
       }},
      {"motion", glsl::former_motion_glsl, kiln::fields::glsl::motion_glsl, "", GL_RGBA16F,
       [&](ffglex::FFGLShader& p, double t) {
         p.Set("maxUV", 1.0f, 1.0f);
         p.Set("fieldTexel", 1.0f / kW, 1.0f / kH);
         p.Set("sens", 0.6f);
         p.Set("decay", 0.9f);
         p.Set("warm", 1.0f);
         return bind(p, {{"inputTexture", performerTexture(t, 2 * kW, 2 * kH, GL_RGBA8)},
                         {"prevTex", field(t - 0.05)}});
       }},
  };

  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    ffglex::FFGLShader former, current;
    ffglex::FFGLFBO formerOut, currentOut;
    ASSERT_TRUE(gpu::compilePass(former, c.former));
    ASSERT_TRUE(gpu::compilePass(current, c.current, c.defines));
    ASSERT_TRUE(formerOut.Create(kW, kH, c.format) && currentOut.Create(kW, kH, c.format));
    size_t differing = 0, total = 0, changing = 0;
    double beyondStep = -1.0;
    for (double t : {0.4, 0.9, 1.3, 2.2}) {
      std::vector<Texel> out[2];
      int k = 0;
      for (auto [program, target] : {std::pair{&former, &formerOut}, {&current, &currentOut}}) {
        program->Use();
        const std::vector<GLuint> textures = c.setUp(*program, t);
        gpu::drawInto(*target, quad);
        for (size_t unit = 0; unit < textures.size(); ++unit) {
          glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
          glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glUseProgram(0);
        out[k++] = kiln::testing::readTexels(target->GetGLID(), kW, kH);
      }
      for (size_t i = 0; i < out[0].size(); ++i)
        for (int ch = 0; ch < 4; ++ch) {
          const double a = out[0][i][ch], b = out[1][i][ch];
          ++total;
          changing += std::abs(a - 0.5) < 0.499;  // neither end of the range
          if (a == b) continue;
          ++differing;
          beyondStep =
              std::max(beyondStep,
                       std::abs(a - b) - spacingAt(std::max(std::abs(a), std::abs(b)), c.format));
        }
    }
    std::printf("%s: %zu of %zu channels differ\n", c.name, differing, total);
    // In half floats up to a quarter of the values round the other way
    // (filtering at a centre was never exact there); none by more than one
    // step. The 8-bit stabiliser copy is the same to the bit.
    EXPECT_LE(beyondStep, 1e-6) << "a value moved by more than one step of its format";
    if (c.format == GL_RGBA8) {
      EXPECT_EQ(differing, 0u);
    }
    EXPECT_GT(changing, total / 20) << "the inputs must give the pass something to compute";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    former.Release();
    current.Release();
    formerOut.Release();
    currentOut.Release();
  }
}

// The second blur run eased in one pass draws what the run into a target of
// its own followed by the smoothing pass drew, to the bit: with and without
// the wide copy, with warm history, without it, and with the wide copy
// fresh.
TEST_F(GlTexelReads, TheEasedSecondBlurRunIsTheRunThenTheSmoothing) {
  struct Case {
    const char* what;
    bool wide;
    float warm, freshWide;
  };
  const Case cases[] = {{"wide, warm", true, 1.0f, 0.0f},
                        {"narrow, warm", false, 1.0f, 0.0f},
                        {"wide, not warm", true, 0.0f, 0.0f},
                        {"wide copy fresh", true, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string narrow = c.wide ? "" : "#define BLUR_NARROW_ONLY 1\n";
    const std::string eased = narrow + "#define BLUR_EASED 1\n";
    ffglex::FFGLShader blur, smoothing, both;
    ASSERT_TRUE(gpu::compilePass(blur, kiln::fields::glsl::blur_glsl, narrow.c_str()));
    ASSERT_TRUE(gpu::compilePass(smoothing, glsl::separate_smoothing_glsl));
    ASSERT_TRUE(gpu::compilePass(both, kiln::fields::glsl::blur_glsl, eased.c_str()));
    ffglex::FFGLFBO blurred, separate, merged;
    ASSERT_TRUE(blurred.Create(kW, kH, GL_RGBA16F) && separate.Create(kW, kH, GL_RGBA16F) &&
                merged.Create(kW, kH, GL_RGBA16F));
    size_t changing = 0, total = 0;
    for (double t : {0.4, 1.3, 2.2}) {
      const GLuint source = performerTexture(t, kW, kH, GL_RGBA16F);
      const GLuint previous = performerTexture(t - 0.05, kW, kH, GL_RGBA16F);
      auto blurUniforms = [&](ffglex::FFGLShader& p) {
        p.Set("dir", 0.0f, 1.0f / kH);
        p.Set("passIndex", 1);
      };
      auto easing = [&](ffglex::FFGLShader& p) {
        p.Set("amin", 0.2f);
        p.Set("warm", c.warm);
        p.Set("freshWide", c.freshWide);
      };
      blur.Use();
      blurUniforms(blur);
      bind(blur, {{"src", source}});
      gpu::drawInto(blurred, quad);
      smoothing.Use();
      easing(smoothing);
      bind(smoothing, {{"curTex", blurred.GetTextureID()}, {"prevTex", previous}});
      gpu::drawInto(separate, quad);
      both.Use();
      blurUniforms(both);
      easing(both);
      bind(both, {{"src", source}, {"prevTex", previous}});
      gpu::drawInto(merged, quad);
      glUseProgram(0);
      for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
      }
      glDeleteTextures(1, &source);
      glDeleteTextures(1, &previous);
      const std::vector<Texel> want = kiln::testing::readTexels(separate.GetGLID(), kW, kH);
      const std::vector<Texel> got = kiln::testing::readTexels(merged.GetGLID(), kW, kH);
      for (size_t i = 0; i < want.size(); ++i)
        for (int ch = 0; ch < 4; ++ch) {
          ++total;
          changing += std::abs(want[i][ch] - 0.5f) < 0.499f;
          ASSERT_EQ(got[i][ch], want[i][ch]) << "texel " << i << " channel " << ch << " t " << t;
        }
    }
    EXPECT_GT(changing, total / 20) << "the inputs must give the passes something to compute";
    blur.Release();
    smoothing.Release();
    both.Release();
    blurred.Release();
    separate.Release();
    merged.Release();
  }
}

}  // namespace
}  // namespace kiln::fields::testing
