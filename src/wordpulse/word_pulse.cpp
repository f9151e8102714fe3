#include "wordpulse/word_pulse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brand/brand_params.h"
#include "fonts/font_catalogue.h"
#include "platform/platform.h"
#include "wordpulse/lyric_shader.h"
#include "wordpulse/lyric_uniforms.h"
#include "wordpulse/word_strip.h"
#include "wordpulse/wordpulse_params.h"

namespace kiln::wordpulse {

WordPulse::WordPulse() {
  using ffglqs::ParamOption;
  using ffglqs::ParamRange;
  using ffglqs::ParamText;

  std::vector<std::string> fontLabels = brand::fontOptionLabels();
  const int fontDefault =
      std::min(param::kDefaultFontEntry, std::max(static_cast<int>(fontLabels.size()) - 1, 0));

  AddParam(ParamText::Create(param::kText, kDefaultLyric));
  AddParam(ParamOption::Create(param::kFont, std::move(fontLabels), fontDefault));
  AddParam(ParamRange::Create(param::kBeatsPerWord, 2.0f, 1.0f, 8.0f));
  AddParam(ParamRange::Create(param::kSize, 1.0f, 0.3f, 1.6f));
  AddParam(ParamRange::Create(param::kWeight, 1.0f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kPunch, 0.6f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kHue, 0.0f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kSaturation, 1.0f, 0.0f, 1.0f));
  AddParam(ParamOption::Create(param::kBackground, param::backgroundLabels(), param::kTransparent));
  AddParam(ParamRange::Create(param::kOutline, 0.8f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kOffset, 0.012f, 0.0f, 0.05f));
  AddParam(ParamRange::Create(param::kYOffset, 0.0f, -0.3f, 0.3f));
  AddParam(ParamRange::Create(param::kMix, 1.0f, 0.0f, 1.0f));

  registerBrandParams("", "", false, brand::param::kPlaceWithText, 0);
  registerEffect(std::string(lyricShaderSource()), true, 0, 0);
}

WordPulse::~WordPulse() = default;

void WordPulse::Clean() {
  wordStrip.releaseStrip();
  tableStamp = 0;  // a new program gets every table again
  Branded<FXBase>::Clean();
}

LogoState WordPulse::logoState() const {
  LogoState state;
  state.hasLogo = hasLogo;
  state.withText = std::lround(GetUsableValue(std::string(brand::param::kLogoPlace), 0.0f)) ==
                   brand::param::kPlaceWithText;
  return state;
}

void WordPulse::beforeDraw() {
  const auto text = GetParam(std::string(param::kText));
  pager.update(text != nullptr && text->IsText() ? &text->GetText() : nullptr, logoState());
  if (pager.lyric().cut && !cutLogged) {
    cutLogged = true;
    const char* line =
        "Kiln WordPulse: the lyric is longer than 65536 bytes or 4096 steps; the rest is not "
        "shown\n";
    platform::debugOutput(line);
    std::fputs(line, stderr);
  }
  const int step = lyricStepAt(frameBeatClock(), beatsPerWord(), pager.stepCount());
  pager.turnTo(step);
  setStepUniforms(shader, pager.stepCount(), pager.pageBase(), step);

  const size_t fontIndex = fonts::resolveFontIndex(GetUsableValue(std::string(param::kFont), 0.0f),
                                                   fonts::fontCatalogue().size());
  std::array<float, 4 * kMaxWords> uv{};
  const bool realFont = fontIndex != 0 && drawRealFontWords(fontIndex, pager.page().words, uv);
  writeWordTables(fontIndex, realFont, uv);
}

float WordPulse::frameBeatClock() {
  GLfloat bars = 0.0f;
  const GLint location = shader.FindUniform("beatClock");
  if (location >= 0) glGetUniformfv(shader.GetGLID(), location, &bars);
  return bars;
}

float WordPulse::beatsPerWord() const {
  // Clamped like the uniform the shader steps with, so both pick the same page.
  return GetUsableValue(std::string(param::kBeatsPerWord), 2.0f);
}

void WordPulse::writeWordTables(size_t fontIndex, bool realFont,
                                const std::array<float, 4 * kMaxWords>& uv) {
  const size_t font = realFont ? fontIndex : 0;
  if (tableStamp != 0 && tablePage == pager.version() && tableFont == font &&
      programCarriesStamp(shader.GetGLID(), tableStamp))
    return;
  setWordLayoutUniforms(shader, pager.page());
  if (realFont) {
    setRealFontUniforms(shader, uv);
  } else {
    setPixelFontUniforms(shader);
  }
  tableStamp = newTableStamp();
  stampProgram(shader.GetGLID(), tableStamp);
  tablePage = pager.version();
  tableFont = font;
  ++tableWrites;
}

bool WordPulse::drawRealFontWords(size_t fontIndex, const std::vector<std::string>& words,
                                  std::array<float, 4 * kMaxWords>& uv) {
  const auto& catalogue = fonts::fontCatalogue();
  if (fontIndex >= catalogue.size()) return false;
  wordStrip.ensureStrip(kWordStripWidth, kWordStripRowHeight, kWordStripRows);
  if (wordStrip.texture() == 0) return false;

  // Rows re-render only when their word or the font changed.
  const size_t count = std::min(words.size(), static_cast<size_t>(kMaxWords));
  for (size_t i = 0; i < count; ++i) {
    const int row = static_cast<int>(i);
    const float width = wordStrip.drawRow(row, catalogue[fontIndex], realFontText(words[i]));
    const std::array<float, 4> rect = wordRect(row, width);
    std::copy(rect.begin(), rect.end(), uv.begin() + 4 * i);
  }

  glActiveTexture(GL_TEXTURE0 + kWordTextureUnit);
  glBindTexture(GL_TEXTURE_2D, wordStrip.texture());
  glActiveTexture(GL_TEXTURE1);
  return true;
}

void WordPulse::afterDraw() {
  glActiveTexture(GL_TEXTURE0 + kWordTextureUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
}

}  // namespace kiln::wordpulse
