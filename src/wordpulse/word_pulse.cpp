#include "wordpulse/word_pulse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brand/brand_params.h"
#include "brand/logo_files.h"
#include "ffgl/clock.h"
#include "ffgl/plugin_log.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_param.h"
#include "framework/main_pass_units.h"
#include "text/font_face.h"
#include "wordpulse/lyric_shader.h"
#include "wordpulse/lyric_uniforms.h"
#include "wordpulse/word_strip.h"
#include "wordpulse/wordpulse_params.h"

namespace kiln::wordpulse {

WordPulse::WordPulse() {
  for (const ffglqs::ParamRow& row : param::kTable) {
    AddParam(&row == &param::row(param::Id::Font)
                 ? fonts::makeFontOption(row, static_cast<int>(row.defaultValue))
                 : ffglqs::MakeParam(row));
  }
  paramAt_ = FindParamIndices(param::kTable);

  registerBrandParams("", "", false, brand::param::kPlaceWithText, 0);
  setVertexSection(std::string(lyricVertexSection()));
  registerEffect(std::string(lyricShaderSource()), true, 0, 0);
  addLaterParams(param::kCueTable);
  addLaterParams(param::kLetterCaseTable);
  cueAt_ = FindParamIndices(param::kCueTable);
  letterCaseAt_ = FindParamIndex(param::kLetterCase);
  const auto button = [this](param::CueId id) {
    return dynamic_cast<const ffglqs::ParamEvent*>(
        GetParam(static_cast<unsigned>(cueAt_[static_cast<size_t>(id)])));
  };
  lyricsFile_ = dynamic_cast<const ffglqs::ParamText*>(
      GetParam(static_cast<unsigned>(cueAt_[static_cast<size_t>(param::CueId::LyricsFile)])));
  restart_ = button(param::CueId::Restart);
  nextLine_ = button(param::CueId::NextLine);
  previousLine_ = button(param::CueId::PreviousLine);
}

float WordPulse::paramValue(param::Id id) const {
  return GetUsableValueAt(paramAt_[static_cast<size_t>(id)], param::row(id).defaultValue);
}

float WordPulse::paramValue(param::CueId id) const {
  return GetUsableValueAt(cueAt_[static_cast<size_t>(id)], param::row(id).defaultValue);
}

kiln::text::LetterCase WordPulse::letterCase() const {
  const float value = GetUsableValueAt(letterCaseAt_, param::kLetterCaseTable[0].defaultValue);
  return static_cast<kiln::text::LetterCase>(
      std::clamp(static_cast<int>(std::lround(value)), 0, 2));
}

WordPulse::~WordPulse() = default;

void WordPulse::Clean() {
  wordStrip_.releaseStrip();
  pendingRows_.drop();
  pendingPager_ = LyricPager();
  onScreen_ = false;
  tableStamp_ = 0;  // a new program gets every table again
  brand::Branded<framework::FXBase>::Clean();
}

LogoState WordPulse::logoState() const {
  LogoState state;
  state.hasLogo = hasLogo_;
  state.withText =
      std::lround(brandValue(brand::param::Id::LogoPlace)) == brand::param::kPlaceWithText;
  return state;
}

namespace {
// The effect's variants: the pixel letters compiled out while a real font
// draws every word, the strip's words while the pixel font draws them all.
constexpr uint32_t kWithoutPixelFont = framework::kEffectVariantBit;
constexpr uint32_t kWithoutStrip = framework::kEffectVariantBit << 1;
}  // namespace

uint32_t WordPulse::MainVariant() const {
  const uint32_t base = brand::Branded<framework::FXBase>::MainVariant();
  // Before the first frame's decisions, the font asked for is the guess.
  const bool realFont = onScreen_ ? frameRealFont_
                                  : fonts::resolveFontIndex(paramValue(param::Id::Font),
                                                            fonts::fontCatalogue().size()) != 0;
  if (realFont) return base | kWithoutPixelFont;
  return onScreen_ && framePixelFallback_ ? base : base | kWithoutStrip;
}

std::string WordPulse::MainVariantDefines(uint32_t variant) const {
  std::string defines = brand::Branded<framework::FXBase>::MainVariantDefines(variant);
  if ((variant & kWithoutPixelFont) != 0) defines += "#define FX_LIVE_PIXEL_FONT 0\n";
  if ((variant & kWithoutStrip) != 0) defines += "#define FX_LIVE_STRIP 0\n";
  return defines;
}

void WordPulse::prepareDraw(const framework::FrameRecord& frame) {
  followLyricsFile();
  const ffglqs::Param* textParam =
      GetParam(static_cast<unsigned>(paramAt_[static_cast<size_t>(param::Id::Text)]));
  const std::string* text =
      textParam != nullptr && textParam->IsText() ? &textParam->GetText() : nullptr;
  const size_t fontIndex =
      fonts::resolveFontIndex(paramValue(param::Id::Font), fonts::fontCatalogue().size());
  followChange(LyricSource{text, fileLyric_}, logoState(), fontIndex, frame.bars, beatsPerWord());
  if (pager_.lyric().cut && !cutSaid_) {
    cutSaid_ = true;  // (the channel says it once anyway; this spares the frames the asking)
    kiln::log::say(kiln::log::Item::kLyricCut);
  }
  cue_ = cursor_.advance(cueFrame(frame), pager_.lyric(), pager_.timing());
  pager_.turnTo(std::max(cue_.step, 0));
  showSongClock();

  tablesWrittenThisFrame_ = false;
  frameUV_.fill(0.0f);
  frameRealFont_ = shownFont_ != 0 && drawRealFontWords(shownFont_, pager_.page().words, frameUV_);
  framePixelFallback_ = !frameRealFont_ && drawPixelFallbackWords(pager_.page().words, frameUV_);
  onScreen_ = true;
}

void WordPulse::beforeDraw(const framework::FrameRecord&) {
  setStepUniforms(shader_, pager_.pageBase(), cue_.step, cue_.wordBeats);
  if (frameRealFont_ || framePixelFallback_) bindWordStrip();
  writeWordTables(shownFont_, frameRealFont_, framePixelFallback_, frameUV_);
}

// The lyric program's word layout, worked out on the CPU: where its word or
// pixel letters can be drawn, in P space (height 1, width the aspect), then
// in uv. The shader's box grows with the punch, so the box at the largest
// punch holds it at every beat.
bool WordPulse::regionBox(const framework::FrameRecord& frame, framework::FrameBox& box) const {
  const WordLayout& layout = pager_.page();
  const int count = std::max(layout.wordCount, 1);
  const int wi = std::clamp(cue_.step - pager_.pageBase(), 0, std::min(count, kMaxWords) - 1);
  const bool none = cue_.step < 0;
  if (!none && layout.logoWord[wi] == 1) return false;  // the logo's box: drawn whole
  box = framework::FrameBox{};
  const bool blank = none || (layout.wordCount > 0 && layout.wordLen[wi] == 0);
  if (blank) return true;  // nothing drawn

  const float aspect = frame.aspect;
  const float pop = 1.0f + 0.08f * paramValue(param::Id::Punch);
  const float size = paramValue(param::Id::Size);
  const float yOffset = paramValue(param::Id::YOffset);
  const float* r = &frameUV_[4 * static_cast<size_t>(wi)];
  const bool strip = frameRealFont_ || (framePixelFallback_ && r[2] > 0.0f);
  float left = 0.0f, bottom = 0.0f, width = 0.0f, height = 0.0f;
  if (strip) {
    // The word's row of the strip in a box 0.8 * Size tall.
    const float aspW =
        (r[2] - r[0]) * static_cast<float>(kWordStripWidth) /
        std::max((r[3] - r[1]) * static_cast<float>(kWordStripRowHeight * kWordStripRows), 1.0f);
    float bh = 0.8f * size * pop;
    float bw = bh * aspW;
    const float s2 = std::min(1.0f, aspect * 0.97f / std::max(bw, 1e-4f));
    bh *= s2;
    bw *= s2;
    left = aspect * 0.5f - bw * 0.5f;
    bottom = 0.5f - bh * 0.5f + yOffset;
    width = std::max(bw, 1e-4f);
    height = bh;
    // Only the row's inked texel rows (a texel of no ink is far outside
    // every edge and draws nothing) and the texels filtering reaches from
    // them, with half a texel to spare; the box's y runs up from the row's
    // last texel row to its first.
    const kiln::text::TextStrip::RowInk ink = wordStrip_.rowInk(wi);
    const float rows = static_cast<float>(kWordStripRowHeight);
    const float low = std::clamp((rows - static_cast<float>(ink.bottom) - 1.5f) / rows, 0.0f, 1.0f);
    const float high = std::clamp((rows - static_cast<float>(ink.top) + 1.5f) / rows, 0.0f, 1.0f);
    if (ink.bottom <= ink.top) return true;  // an empty row: nothing drawn
    bottom += height * low;
    height *= high - low;
  } else {
    // Pixel letters: wordLen cells, centred, shrunk to 97 % of the width.
    if (layout.wordCount <= 0) return true;  // no words beside a logo: nothing drawn
    const int letters = std::max(layout.wordLen[wi], 1);
    float hgt = 0.62f * size * pop;
    float total = 0.52f * hgt * static_cast<float>(letters);
    const float sc = std::min(1.0f, aspect * 0.97f / total);
    hgt *= sc;
    total *= sc;
    left = aspect * 0.5f - total * 0.5f;
    bottom = 0.5f - hgt * 0.5f + yOffset;
    width = total;
    height = hgt;
  }
  const float toU = 1.0f / std::max(aspect, 1e-6f);
  box = framework::FrameBox{left * toU, bottom, (left + width) * toU, bottom + height};
  return true;
}

CueFrame WordPulse::cueFrame(const framework::FrameRecord& frame) {
  const auto presses = [](const ffglqs::ParamEvent* button, uint64_t& seen) {
    if (button == nullptr) return 0;
    const uint64_t now = button->Presses();
    const uint64_t fresh = now - seen;
    seen = now;
    return static_cast<int>(std::min<uint64_t>(fresh, 64));
  };
  CueFrame f;
  f.restart = presses(restart_, restartSeen_);
  f.nextLine = presses(nextLine_, nextSeen_);
  f.previousLine = presses(previousLine_, previousSeen_);
  f.hold = paramValue(param::CueId::Hold) >= 0.5f;
  // A line number only from a value inside the range a controller sends: an
  // out-of-range value is no line to jump to.
  const ffglqs::Param* goTo =
      GetParam(static_cast<unsigned>(cueAt_[static_cast<size_t>(param::CueId::GoToLine)]));
  const float line = goTo != nullptr ? goTo->GetValue() : 0.0f;
  const bool inRange = goTo != nullptr && line >= goTo->GetMin() && line <= goTo->GetMax();
  f.goToLine = inRange ? static_cast<int>(std::lround(line)) : 0;
  f.timing = static_cast<Timing>(
      std::clamp(static_cast<int>(std::lround(paramValue(param::CueId::Timing))), 0, 2));
  f.bars = frame.bars;
  f.beatsPerWord = beatsPerWord();
  f.deltaSeconds = songClockStep();
  f.offsetSeconds = paramValue(param::CueId::SongOffset) + pager_.timing().offsetSeconds;
  f.beatSeconds = 60.0 / frame.beatsPerMinute;
  return f;
}

double WordPulse::songClockStep() {
  if (!ffglqs::HostTimeClockEnabled()) return GetClock().deltaTime;
  // The host's own seconds, not the effect clock's clamped steps: a dropped
  // frame or a jump of the host's transport moves the song with it (a step
  // back, a loop, moves nothing).
  const double now = GetHostTime();
  const double step = hostTimeSeen_ ? now - lastHostTime_ : 0.0;
  lastHostTime_ = now;
  hostTimeSeen_ = true;
  return std::isfinite(step) && step > 0.0 ? step : 0.0;
}

void WordPulse::showSongClock() {
  ffglqs::Param* timing =
      GetParam(static_cast<unsigned>(cueAt_[static_cast<size_t>(param::CueId::Timing)]));
  if (timing == nullptr) return;
  if (!cue_.timed) {
    if (songClockShown_) timing->SetDisplayText(nullptr);
    songClockShown_ = false;
    return;
  }
  // m:ss.cc, as a host shows it beside the control.
  const double t = std::clamp(cue_.songTime, -5999.0, 5999.0);
  const long hundredths = std::lround(std::fabs(t) * 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld:%02ld.%02ld", t < 0.0 ? "-" : "", hundredths / 6000,
                hundredths / 100 % 60, hundredths % 100);
  timing->SetDisplayText(text);
  songClockShown_ = true;
}

void WordPulse::followLyricsFile() {
  const ffglqs::ParamText* file = lyricsFile_;
  if (file == nullptr) return;
  const auto take = [this](const LoadedLyricsFile& loaded) {
    if (loaded.lyric != nullptr) {
      fileLyric_ = loaded.lyric;
    } else if (const auto item = lyricsFileFaultItem(loaded.fault)) {
      kiln::log::say(*item, loaded.path);
    }
  };
  if (file->SetCount() != fileSetsSeen_) {
    fileSetsSeen_ = file->SetCount();
    fileLoad_.drop();
    if (brand::normaliseLogoPath(file->GetText()).empty()) {
      fileLyric_.reset();  // no file: "Text" again
    } else if (textChangesOnRenderThread()) {
      LoadedLyricsFile loaded;
      loaded.path = file->GetText();
      loadInPlace(loaded);
      take(loaded);
    } else {
      LoadedLyricsFile job;
      job.path = file->GetText();
      fileLoad_.start(std::move(job), loadInPlace);
    }
  }
  if (fileLoad_.ready()) {
    take(fileLoad_.result());
    fileLoad_.drop();
  }
}

void WordPulse::followChange(const LyricSource& source, const LogoState& logoNow, size_t fontIndex,
                             float bars, float perWord) {
  if (pager_.matches(source, logoNow) && fontIndex == shownFont_) {
    pendingRows_.drop();  // changed and changed back before the rows came
    return;
  }
  if (!onScreen_ || textChangesOnRenderThread()) {
    // Nothing to keep showing: the change is made now, on this thread.
    pendingRows_.drop();
    pager_.update(source, logoNow);
    shownFont_ = fontIndex;
    return;
  }
  if (!pendingRows_.active() || !pendingPager_.matches(source, logoNow) ||
      pendingFont_ != fontIndex) {
    LyricPager next;
    next.update(source, logoNow);
    next.turnTo(lyricStepAt(bars, perWord, next.stepCount()));
    kiln::text::RowBatch batch;
    const auto& catalogue = fonts::fontCatalogue();
    if (fontIndex != 0 && fontIndex < catalogue.size()) {
      ensureWordStrip();
      std::vector<std::string> rows;
      for (const std::string& word : next.page().words)
        rows.push_back(realFontText(word, letterCase()));
      if (rows.size() > static_cast<size_t>(kMaxWords)) rows.resize(kMaxWords);
      if (wordStrip_.texture() != 0) batch = wordStrip_.planRows(catalogue[fontIndex], rows);
    }
    pendingPager_ = std::move(next);
    pendingFont_ = fontIndex;
    if (batch.rows.empty()) {
      pendingRows_.drop();
      showPending();  // no row to draw: the change shows in this frame
      return;
    }
    pendingRows_.start(std::move(batch), kiln::text::composeBatch);
  }
  if (pendingRows_.ready()) {
    wordStrip_.applyRows(pendingRows_.result());
    pendingRows_.drop();
    showPending();
  }
}

void WordPulse::showPending() {
  pager_.adopt(std::move(pendingPager_));
  pendingPager_ = LyricPager();
  shownFont_ = pendingFont_;
}

float WordPulse::beatsPerWord() const {
  // Clamped like the uniform the shader steps with, so both pick the same page.
  return paramValue(param::Id::BeatsPerWord);
}

void WordPulse::writeWordTables(size_t fontIndex, bool realFont, bool pixelFallback,
                                const std::array<float, 4 * kMaxWords>& uv) {
  const size_t font = realFont ? fontIndex : 0;
  // The word rectangles change with the letter case too (the same word in
  // capitals is wider).
  const kiln::text::LetterCase letters = realFont ? letterCase() : kiln::text::LetterCase::kUpper;
  // The stamp names what was written; a frame drawn in two parts fills two
  // programs with the same tables and leaves the same stamp on both.
  const bool sameTables = tableStamp_ != 0 && tablePage_ == pager_.version() &&
                          tableFont_ == font && tableCase_ == letters &&
                          tableFallback_ == pixelFallback;
  if (sameTables && programCarriesStamp(shader_.GetGLID(), tableStamp_)) return;
  setWordLayoutUniforms(shader_, pager_.page());
  if (realFont) {
    setRealFontUniforms(shader_, uv);
  } else {
    setPixelFontUniforms(shader_, pixelFallback ? &uv : nullptr);
  }
  if (!sameTables) {
    tableStamp_ = newTableStamp();
    tablePage_ = pager_.version();
    tableFont_ = font;
    tableCase_ = letters;
    tableFallback_ = pixelFallback;
  }
  stampProgram(shader_.GetGLID(), tableStamp_);
  if (!tablesWrittenThisFrame_) ++tableWrites_;
  tablesWrittenThisFrame_ = true;
}

bool WordPulse::drawRealFontWords(size_t fontIndex, const std::vector<std::string>& words,
                                  std::array<float, 4 * kMaxWords>& uv) {
  const auto& catalogue = fonts::fontCatalogue();
  if (fontIndex >= catalogue.size()) return false;
  ensureWordStrip();
  if (wordStrip_.texture() == 0) return false;

  // Rows re-render only when their word or the font changed.
  const size_t count = std::min(words.size(), static_cast<size_t>(kMaxWords));
  for (size_t i = 0; i < count; ++i) {
    const int row = static_cast<int>(i);
    realFontTextInto(words[i], letterCase(), rowText_);  // reuses its storage
    const float width = wordStrip_.drawRow(row, catalogue[fontIndex], rowText_);
    const std::array<float, 4> rect = wordRect(row, width);
    std::copy(rect.begin(), rect.end(), uv.begin() + 4 * i);
  }

  return true;
}

bool WordPulse::drawPixelFallbackWords(const std::vector<std::string>& words,
                                       std::array<float, 4 * kMaxWords>& uv) {
  const size_t count = std::min(words.size(), static_cast<size_t>(kMaxWords));
  bool any = false;
  for (size_t i = 0; i < count && !any; ++i) any = pixelFontLacks(words[i]);
  if (!any) return false;
  ensureWordStrip();
  if (wordStrip_.texture() == 0) return false;
  if (!pixelFallbackSaid_) {
    pixelFallbackSaid_ = true;
    kiln::log::say(kiln::log::Item::kPixelFontLacksLetters);
  }
  // Only those words get a row and a rectangle; the others stay pixel letters.
  for (size_t i = 0; i < count; ++i) {
    if (!pixelFontLacks(words[i])) continue;
    const int row = static_cast<int>(i);
    realFontTextInto(words[i], kiln::text::LetterCase::kUpper, rowText_);
    const float width = wordStrip_.drawRow(row, kiln::text::fallbackEntry(), rowText_);
    const std::array<float, 4> rect = wordRect(row, width);
    std::copy(rect.begin(), rect.end(), uv.begin() + 4 * i);
  }
  return true;
}

// The word strip holds distance fields, so that "Weight" moves the edge.
void WordPulse::ensureWordStrip() {
  wordStrip_.ensureStrip(kWordStripWidth, kWordStripRowHeight, kWordStripRows,
                         text::RowField::kDistance);
}

void WordPulse::bindWordStrip() {
  glActiveTexture(framework::unit::texture(framework::unit::kWordStrip));
  glBindTexture(GL_TEXTURE_2D, wordStrip_.texture());
  glActiveTexture(framework::unit::texture(ffglex::kRestingUnit));
}

void WordPulse::afterDraw() {
  glActiveTexture(framework::unit::texture(framework::unit::kWordStrip));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(framework::unit::texture(ffglex::kRestingUnit));
}

}  // namespace kiln::wordpulse
