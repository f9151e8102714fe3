// The lyric effect's main program driven directly, with the word uniforms set
// by hand: states the host cannot reach without a logo or a word strip.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/ffglex.h"
#include "ffgl/program.h"
#include "gl_support.h"
#include "wordpulse/word_pulse.h"

namespace kiln::wordpulse {
namespace {

using Texel = std::array<float, 4>;
constexpr int W = 64, H = 36;

class GlLyricProgram : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    effect = std::make_unique<WordPulse>();
    ASSERT_TRUE(program.Compile(effect->MainVertexText(), effect->BuildMainFragmentText()));
    ASSERT_TRUE(quad.Initialise());
    ASSERT_TRUE(target.Create(W, H, GL_RGBA32F));
    const std::vector<uint8_t> clear(W * H * 4, 0);
    input = texture(W, H, GL_RGBA8, GL_RGBA, clear.data());
    // Word strip stand-in, 4 x 4: only the first uploaded row is ink.
    const uint8_t strip[16] = {255, 255, 255, 255};
    wordTex = texture(4, 4, GL_R8, GL_RED, strip);
  }
  void TearDown() override {
    program.Release();
    quad.Release();
    target.Release();
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &wordTex);
  }

  static GLuint texture(int w, int h, GLenum internal, GLenum format, const void* data) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE,
                 data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }

  // One frame with every parameter at its default (no body shift) and the
  // given word uniforms.
  std::vector<Texel> draw(int wordCount, float fontOn, std::array<float, 4> uv0) {
    ffglex::ScopedFBOBinding bind(target.GetGLID());
    glViewport(0, 0, W, H);
    program.Use();
    for (const auto& p : effect->GetParams()) program.Set(p->GetName().c_str(), p->GetDefault());
    program.Set("Inertia", 0.0f);
    program.Set("maxUV", 1.0f, 1.0f);
    program.Set("resolution", float(W), float(H));
    program.Set("beatClock", 0.0f);
    program.Set("inputTexture", 0);
    program.Set("wordTex", 7);
    const int wordLen[16] = {3};
    glUniform1iv(program.FindUniform("wordLen"), 16, wordLen);
    glUniform1i(program.FindUniform("wordCount"), wordCount);
    std::array<float, 64> rects{};
    std::copy(uv0.begin(), uv0.end(), rects.begin());
    glUniform4fv(program.FindUniform("wordUV"), 16, rects.data());
    program.Set("fontOn", fontOn);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, wordTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input);
    quad.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    std::vector<Texel> texels(W * H);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.GetGLID());
    glReadPixels(0, 0, W, H, GL_RGBA, GL_FLOAT, texels.data());
    return texels;
  }

  std::unique_ptr<WordPulse> effect;
  ffglex::FFGLShader program;
  ffglex::FFGLScreenQuad quad;
  ffglex::FFGLFBO target;
  GLuint input = 0, wordTex = 0;
};

int litPixels(const std::vector<Texel>& t) {
  int n = 0;
  for (const Texel& p : t) n += p[3] > 0.0f;
  return n;
}

TEST_F(GlLyricProgram, NoWordsDrawNothing) {
  // Zero-filled tables would read as the letter A in word 0.
  EXPECT_EQ(litPixels(draw(0, 0.0f, {})), 0);
  EXPECT_GT(litPixels(draw(1, 0.0f, {})), 50);  // the same tables with one word: "AAA"
  // A real font without a rectangle for the word: nothing, and no NaN.
  EXPECT_EQ(litPixels(draw(1, 1.0f, {})), 0);
}

// The real-font branch: rectangle (0, 0, 0.75, 0.5) of the strip has the
// aspect 0.75 * 2048 / (0.5 * 3072) = 1, so the word box is 0.8 frame heights
// square, centred; its top half shows the strip's first row (the ink).
TEST_F(GlLyricProgram, RealFontBoxShowsTheTopRowOfItsRectangle) {
  const std::vector<Texel> out = draw(1, 1.0f, {0.0f, 0.0f, 0.75f, 0.5f});
  const float A = float(W) / H;
  int checked = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float qx = ((x + 0.5f) / W * A - (A * 0.5f - 0.4f)) / 0.8f;
      const float qy = ((y + 0.5f) / H - 0.1f) / 0.8f;
      const bool inside = qx > 0.03f && qx < 0.97f && qy > 0.03f && qy < 0.97f;
      const bool outside = qx < -0.03f || qx > 1.03f || qy < -0.03f || qy > 1.03f;
      const Texel& p = out[y * W + x];
      if (inside && std::abs(qy - 0.5f) > 0.06f) {
        const bool ink = qy > 0.5f;
        EXPECT_NEAR(p[0], ink ? 0.92f : 0.0f, 1e-5f) << x << "," << y;
        EXPECT_NEAR(p[3], ink ? 1.0f : 0.0f, 1e-5f) << x << "," << y;
        ++checked;
      } else if (outside) {
        EXPECT_EQ(p[3], 0.0f) << x << "," << y;
      }
    }
  EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace kiln::wordpulse
