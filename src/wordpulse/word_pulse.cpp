#include "wordpulse/word_pulse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brand/brand_params.h"
#include "fonts/font_catalogue.h"
#include "framework/main_pass_units.h"
#include "platform/platform.h"
#include "wordpulse/lyric_shader.h"
#include "wordpulse/lyric_uniforms.h"
#include "wordpulse/word_strip.h"
#include "wordpulse/wordpulse_params.h"

namespace kiln::wordpulse {

WordPulse::WordPulse() {
  for (const ffglqs::ParamSpec& spec : param::kTable) {
    if (&spec != &param::spec(param::Id::Font)) {
      AddParam(ffglqs::MakeParam(spec));
      continue;
    }
    std::vector<std::string> fontLabels = brand::fontOptionLabels();
    const int fontDefault = std::min(static_cast<int>(spec.defaultValue),
                                     std::max(static_cast<int>(fontLabels.size()) - 1, 0));
    AddParam(ffglqs::MakeOption(spec, std::move(fontLabels), fontDefault));
  }
  paramAt = FindParamIndices(param::kTable);

  registerBrandParams("", "", false, brand::param::kPlaceWithText, 0);
  registerEffect(std::string(lyricShaderSource()), true, 0, 0);
}

float WordPulse::paramValue(param::Id id) const {
  return GetUsableValueAt(paramAt[static_cast<size_t>(id)], param::spec(id).defaultValue);
}

WordPulse::~WordPulse() = default;

void WordPulse::Clean() {
  wordStrip.releaseStrip();
  pendingRows.drop();
  pendingPager = LyricPager();
  onScreen = false;
  tableStamp = 0;  // a new program gets every table again
  Branded<FXBase>::Clean();
}

LogoState WordPulse::logoState() const {
  LogoState state;
  state.hasLogo = hasLogo;
  state.withText =
      std::lround(brandValue(brand::param::Id::LogoPlace)) == brand::param::kPlaceWithText;
  return state;
}

void WordPulse::beforeDraw() {
  const ffglqs::Param* textParam =
      GetParam(static_cast<unsigned>(paramAt[static_cast<size_t>(param::Id::Text)]));
  const std::string* text =
      textParam != nullptr && textParam->IsText() ? &textParam->GetText() : nullptr;
  const size_t fontIndex =
      fonts::resolveFontIndex(paramValue(param::Id::Font), fonts::fontCatalogue().size());
  const float bars = frameBeatClock();
  const float perWord = beatsPerWord();
  followChange(text, logoState(), fontIndex, bars, perWord);
  if (pager.lyric().cut && !cutLogged) {
    cutLogged = true;
    const char* line =
        "Kiln WordPulse: the lyric is longer than 65536 bytes or 4096 steps; the rest is not "
        "shown\n";
    platform::debugOutput(line);
    std::fputs(line, stderr);
  }
  const int step = lyricStepAt(bars, perWord, pager.stepCount());
  pager.turnTo(step);
  setStepUniforms(shader, pager.stepCount(), pager.pageBase(), step);

  std::array<float, 4 * kMaxWords> uv{};
  const bool realFont = shownFont != 0 && drawRealFontWords(shownFont, pager.page().words, uv);
  writeWordTables(shownFont, realFont, uv);
  onScreen = true;
}

void WordPulse::followChange(const std::string* text, const LogoState& logoNow, size_t fontIndex,
                             float bars, float perWord) {
  if (pager.matches(text, logoNow) && fontIndex == shownFont) {
    pendingRows.drop();  // changed and changed back before the rows came
    return;
  }
  if (!onScreen || textChangesOnRenderThread()) {
    // Nothing to keep showing: the change is made now, on this thread.
    pendingRows.drop();
    pager.update(text, logoNow);
    shownFont = fontIndex;
    return;
  }
  if (!pendingRows.active() || !pendingPager.matches(text, logoNow) || pendingFont != fontIndex) {
    LyricPager next;
    next.update(text, logoNow);
    next.turnTo(lyricStepAt(bars, perWord, next.stepCount()));
    kiln::text::RowBatch batch;
    const auto& catalogue = fonts::fontCatalogue();
    if (fontIndex != 0 && fontIndex < catalogue.size()) {
      wordStrip.ensureStrip(kWordStripWidth, kWordStripRowHeight, kWordStripRows);
      std::vector<std::string> rows;
      for (const std::string& word : next.page().words) rows.push_back(realFontText(word));
      if (rows.size() > static_cast<size_t>(kMaxWords)) rows.resize(kMaxWords);
      if (wordStrip.texture() != 0) batch = wordStrip.planRows(catalogue[fontIndex], rows);
    }
    pendingPager = std::move(next);
    pendingFont = fontIndex;
    if (batch.rows.empty()) {
      pendingRows.drop();
      showPending();  // no row to draw: the change shows in this frame
      return;
    }
    pendingRows.start(std::move(batch));
  }
  if (pendingRows.ready()) {
    wordStrip.applyRows(pendingRows.batch());
    pendingRows.drop();
    showPending();
  }
}

void WordPulse::showPending() {
  pager.adopt(std::move(pendingPager));
  pendingPager = LyricPager();
  shownFont = pendingFont;
}

float WordPulse::frameBeatClock() {
  GLfloat bars = 0.0f;
  const GLint location = shader.FindUniform("beatClock");
  if (location >= 0) glGetUniformfv(shader.GetGLID(), location, &bars);
  return bars;
}

float WordPulse::beatsPerWord() const {
  // Clamped like the uniform the shader steps with, so both pick the same page.
  return paramValue(param::Id::BeatsPerWord);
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
    rowText.assign(words[i]);  // reuses its storage from frame to frame
    toRealFontText(rowText);
    const float width = wordStrip.drawRow(row, catalogue[fontIndex], rowText);
    const std::array<float, 4> rect = wordRect(row, width);
    std::copy(rect.begin(), rect.end(), uv.begin() + 4 * i);
  }

  glActiveTexture(framework::unit::texture(framework::unit::kWordStrip));
  glBindTexture(GL_TEXTURE_2D, wordStrip.texture());
  glActiveTexture(framework::unit::texture(ffglex::kRestingUnit));
  return true;
}

void WordPulse::afterDraw() {
  glActiveTexture(framework::unit::texture(framework::unit::kWordStrip));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(framework::unit::texture(ffglex::kRestingUnit));
}

}  // namespace kiln::wordpulse
