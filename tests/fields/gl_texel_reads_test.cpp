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
      {"smoothing", glsl::former_mask_smooth_glsl, kiln::fields::glsl::mask_smooth_glsl, "",
       GL_RGBA16F,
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

}  // namespace
}  // namespace kiln::fields::testing
