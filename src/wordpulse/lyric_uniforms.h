// The word uniforms of the lyric shader, set on the main program (in use).
#pragma once

#include <array>
#include <cstdint>

#include "ffgl/program.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

// Where the word cycle stands: the step of the page's first entry, the step
// chosen for this frame (-1: none) and the beats into the punch cycle. Set
// every frame.
void setStepUniforms(ffglex::FFGLShader& program, int pageBase, int step, float wordBeats);

// The main program is shared by every instance in a GL context, so each
// instance that fills its word tables leaves a stamp on the program; the
// tables need no rewrite while the program still carries the stamp of the
// last write. Stamps are unique in the process and never 0.
uint64_t newTableStamp();
bool programCarriesStamp(GLuint program, uint64_t stamp);  // in the current context
void stampProgram(GLuint program, uint64_t stamp);

// textCodes, textLen, wordStart, wordLen, wordCount and logoWord.
void setWordLayoutUniforms(ffglex::FFGLShader& program, const WordLayout& layout);

// The pixel font: fontOn 0 and every wordUV entry zero, or the rectangles of
// `fallbackUV` (words the pixel font cannot show, drawn from the word strip;
// the other entries zero) with wordTex on the word strip's unit.
void setPixelFontUniforms(ffglex::FFGLShader& program,
                          const std::array<float, 4 * kMaxWords>* fallbackUV = nullptr);

// A real font: the word rectangles (4 floats per word), fontOn 1, and
// wordTex on the word strip's unit.
void setRealFontUniforms(ffglex::FFGLShader& program, const std::array<float, 4 * kMaxWords>& uv);

}  // namespace kiln::wordpulse
