#include "wordpulse/lyric_uniforms.h"

#include <array>

namespace kiln::wordpulse {

void setWordLayoutUniforms(ffglex::FFGLShader& program, const WordLayout& layout) {
  glUniform1iv(program.FindUniform("textCodes"), kMaxCodes, layout.textCodes.data());
  glUniform1i(program.FindUniform("textLen"), layout.textLen);
  glUniform1iv(program.FindUniform("wordStart"), kMaxWords, layout.wordStart.data());
  glUniform1iv(program.FindUniform("wordLen"), kMaxWords, layout.wordLen.data());
  glUniform1i(program.FindUniform("wordCount"), layout.wordCount);
  glUniform1iv(program.FindUniform("logoWord"), kMaxWords, layout.logoWord.data());
}

void setPixelFontUniforms(ffglex::FFGLShader& program) {
  const std::array<float, 4 * kMaxWords> zero{};
  glUniform4fv(program.FindUniform("wordUV"), kMaxWords, zero.data());
  glUniform1f(program.FindUniform("fontOn"), 0.0f);
}

void setRealFontUniforms(ffglex::FFGLShader& program, const std::array<float, 4 * kMaxWords>& uv) {
  glUniform4fv(program.FindUniform("wordUV"), kMaxWords, uv.data());
  glUniform1f(program.FindUniform("fontOn"), 1.0f);
  glUniform1i(program.FindUniform("wordTex"), kWordTextureUnit);
}

}  // namespace kiln::wordpulse
