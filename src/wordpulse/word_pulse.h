// WordPulse: song lyrics one word at a time on the host's beat, behind the
// performer. The framework runs every pass; this effect adds its thirteen
// parameters, the lyric shader and the per-frame word uniforms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "brand/brand.h"
#include "text/text_strip.h"
#include "wordpulse/background_rows.h"
#include "wordpulse/lyric_pages.h"
#include "wordpulse/word_layout.h"
#include "wordpulse/wordpulse_params.h"

namespace kiln::wordpulse {

class WordPulse : public brand::Branded<framework::FXBase> {
 public:
  WordPulse();
  ~WordPulse() override;

  // Read-only view of the word strip, for diagnostics and tests.
  const kiln::text::TextStrip& wordStripView() const { return wordStrip_; }
  // How often the word tables were written to the main program.
  uint64_t wordTableWrites() const { return tableWrites_; }
  const LyricPager& lyricPager() const { return pager_; }

 protected:
  // GL teardown: the effect's own GL objects, then the brand layer's and the
  // framework's.
  void Clean() override;
  // The per-frame lyric step, with the main program in use.
  void beforeDraw() override;
  // Unbinds the word texture unit.
  void afterDraw() override;
  // The effect shows no brand text lines, only the logo.
  void collectBrandLines(std::vector<std::string>& lines) override {}

 private:
  // The usable value of one of the effect's parameters.
  float paramValue(param::Id id) const;
  LogoState logoState() const;
  // Brings `pager` and `shownFont` to the current text, logo state and font:
  // at once when nothing is on screen yet, otherwise by rows composed in the
  // background, the lyric on screen staying until they are uploaded.
  void followChange(const std::string* text, const LogoState& logoNow, size_t fontIndex, float bars,
                    float perWord);
  void showPending();
  // Real-font words into the word strip and its uniforms; false when no
  // strip could be made, and the pixel letters stand in.
  bool drawRealFontWords(size_t fontIndex, const std::vector<std::string>& words,
                         std::array<float, 4 * kMaxWords>& uv);
  // The bar clock the main program was given for this frame.
  float frameBeatClock();
  float beatsPerWord() const;
  // Writes the page's tables unless the program still holds them.
  void writeWordTables(size_t fontIndex, bool realFont, const std::array<float, 4 * kMaxWords>& uv);

  // Where each of the effect's parameters sits in the list, resolved once.
  std::array<int, static_cast<size_t>(param::Id::Count)> paramAt_{};

  // One row per word in the chosen real font; no texture until the first
  // frame with a real font, released by Clean only.
  kiln::text::TextStrip wordStrip_;
  std::string rowText_;  // a word as the real font gets it, reused every frame

  // The whole lyric, split when the text changes, and its current page.
  LyricPager pager_;
  // The font the words on screen are drawn in (0: the pixel font).
  size_t shownFont_ = 0;
  // Something was drawn since the last GL initialise, so a change can wait.
  bool onScreen_ = false;
  // A change being prepared: its lyric, its font and its rows.
  LyricPager pendingPager_;
  size_t pendingFont_ = 0;
  BackgroundRows pendingRows_;
  bool cutSaid_ = false;
  // What the main program's word tables were last filled with, by this
  // instance: the stamp left on the program (0: nothing since the last GL
  // initialise), the page version and the font.
  uint64_t tableStamp_ = 0;
  uint64_t tablePage_ = 0;
  size_t tableFont_ = 0;
  uint64_t tableWrites_ = 0;
};

}  // namespace kiln::wordpulse
