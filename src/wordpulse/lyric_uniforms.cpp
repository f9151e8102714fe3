/*
 * Sends the lyric's word data to the main program as uniforms and remembers which table write each
 * program last received. The step uniforms go out on each call, while a caller can skip the larger
 * tables when programCarriesStamp finds its own stamp. After a write it calls stampProgram, which
 * replaces the stamp of whichever instance filled the program before. The glUniform calls act on
 * the program in use, so that must be the one passed in.
 */
#include "wordpulse/lyric_uniforms.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "framework/main_pass_units.h"
#include "platform/platform.h"

namespace kiln::wordpulse {

namespace {

// Held for each whole lookup or write of the map, which all instances in the process share.
std::mutex stampLock;
// (context, program) -> the stamp of the last table write; entries of
// deleted programs stay until their name is reused, which the stamps of the
// next write replace (one small entry per program name ever used).
std::map<std::pair<platform::GLContextHandle, GLuint>, uint64_t>& stamps() {
  static std::map<std::pair<platform::GLContextHandle, GLuint>, uint64_t> table;
  return table;
}

}  // namespace

void setStepUniforms(ffglex::FFGLShader& program, int pageBase, int step, float wordBeats) {
  glUniform1i(program.FindUniform("pageBase"), pageBase);
  glUniform1i(program.FindUniform("wordStep"), step);
  glUniform1f(program.FindUniform("wordBeats"), wordBeats);
}

// Counting starts at 1, which leaves 0 free for a caller to mean that it has written nothing yet.
uint64_t newTableStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

bool programCarriesStamp(GLuint program, uint64_t stamp) {
  std::lock_guard<std::mutex> lock(stampLock);
  // find, not [], so that asking about an unknown program adds no entry.
  const auto it = stamps().find({platform::currentGLContext(), program});
  return it != stamps().end() && it->second == stamp;
}

void stampProgram(GLuint program, uint64_t stamp) {
  std::lock_guard<std::mutex> lock(stampLock);
  stamps()[{platform::currentGLContext(), program}] = stamp;
}

// Whole arrays are sent, not just the used entries, so nothing of an earlier, longer lyric stays
// behind in the program.
void setWordLayoutUniforms(ffglex::FFGLShader& program, const WordLayout& layout) {
  glUniform1iv(program.FindUniform("textCodes"), kMaxCodes, layout.textCodes.data());
  glUniform1i(program.FindUniform("textLen"), layout.textLen);
  glUniform1iv(program.FindUniform("wordStart"), kMaxWords, layout.wordStart.data());
  glUniform1iv(program.FindUniform("wordLen"), kMaxWords, layout.wordLen.data());
  glUniform1i(program.FindUniform("wordCount"), layout.wordCount);
  glUniform1iv(program.FindUniform("logoWord"), kMaxWords, layout.logoWord.data());
}

void setPixelFontUniforms(ffglex::FFGLShader& program,
                          const std::array<float, 4 * kMaxWords>* fallbackUV) {
  // Without a fallback the zeros clear rectangles that a real font may have left.
  const std::array<float, 4 * kMaxWords> zero{};
  glUniform4fv(program.FindUniform("wordUV"), kMaxWords,
               fallbackUV != nullptr ? fallbackUV->data() : zero.data());
  glUniform1f(program.FindUniform("fontOn"), 0.0f);
  if (fallbackUV != nullptr)
    glUniform1i(program.FindUniform("wordTex"), framework::unit::kWordStrip);
}

void setRealFontUniforms(ffglex::FFGLShader& program, const std::array<float, 4 * kMaxWords>& uv) {
  glUniform4fv(program.FindUniform("wordUV"), kMaxWords, uv.data());
  glUniform1f(program.FindUniform("fontOn"), 1.0f);
  glUniform1i(program.FindUniform("wordTex"), framework::unit::kWordStrip);
}

}  // namespace kiln::wordpulse
