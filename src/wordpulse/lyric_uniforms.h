// The word uniforms of the lyric shader, set on the main program (in use).
#pragma once

#include <array>

#include "ffgl/program.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

inline constexpr int kWordTextureUnit = 7;

// textCodes, textLen, wordStart, wordLen, wordCount and logoWord.
void setWordLayoutUniforms(ffglex::FFGLShader& program, const WordLayout& layout);

// The pixel font: fontOn 0 and every wordUV entry zero.
void setPixelFontUniforms(ffglex::FFGLShader& program);

// A real font: the word rectangles (4 floats per word), fontOn 1, and
// wordTex on the word texture unit.
void setRealFontUniforms(ffglex::FFGLShader& program, const std::array<float, 4 * kMaxWords>& uv);

}  // namespace kiln::wordpulse
