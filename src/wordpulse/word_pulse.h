// WordPulse: song lyrics one word at a time on the host's beat, behind the
// performer. The framework runs every pass; this effect adds its thirteen
// parameters, the lyric shader and the per-frame word uniforms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "brand/brand.h"
#include "text/letter_case.h"
#include "text/text_strip.h"
#include "wordpulse/background_rows.h"
#include "wordpulse/lyric_cursor.h"
#include "wordpulse/lyric_pages.h"
#include "wordpulse/lyrics_file.h"
#include "wordpulse/word_layout.h"
#include "wordpulse/wordpulse_params.h"

namespace kiln::wordpulse {

class WordPulse : public brand::Branded<framework::FXBase> {
 public:
  WordPulse();
  ~WordPulse() override;

  // Read-only view of the word strip, for diagnostics and tests.
  const kiln::text::TextStrip& wordStripView() const { return wordStrip_; }
  // How many frames wrote the word tables into a main program (a frame
  // drawn in two parts writes them into both of its programs).
  uint64_t wordTableWrites() const { return tableWrites_; }
  const LyricPager& lyricPager() const { return pager_; }
  // The step the last frame showed (-1: none) and its song clock.
  const CueView& lastCue() const { return cue_; }

 protected:
  // GL teardown: the effect's own GL objects, then the brand layer's and the
  // framework's.
  void Clean() override;
  // The frame's decisions, before its program is chosen: the lyric (text,
  // file, font, pending rows), the cursor's step and page, the word rows.
  void prepareDraw(const framework::FrameRecord& frame) override;
  // Their uniforms and the word strip's unit, with the main program in use.
  void beforeDraw(const framework::FrameRecord& frame) override;
  // The effect's variants (see kWithoutPixelFont), from the last decisions.
  uint32_t MainVariant() const override;
  std::string MainVariantDefines(uint32_t variant) const override;
  // Unbinds the word texture unit.
  void afterDraw() override;
  // The box of this frame's word (at its largest punch), from the last
  // decisions; none while the step shows the logo.
  bool regionBox(const framework::FrameRecord& frame, framework::FrameBox& box) const override;
  // The effect shows no brand text lines, only the logo.
  void collectBrandLines(std::vector<std::string>& lines) override {}

 private:
  // The usable value of one of the effect's parameters.
  float paramValue(param::Id id) const;
  float paramValue(param::CueId id) const;
  kiln::text::LetterCase letterCase() const;
  LogoState logoState() const;
  // Starts a read of "Lyrics_File" when the host set it, and takes over a
  // finished one: the lyric from the file, or (after a fault) the lyric on
  // screen stays and the plugin says why.
  void followLyricsFile();
  // The controls and clocks of this frame for the cursor.
  CueFrame cueFrame(const framework::FrameRecord& frame);
  // Seconds the song clock moves in this frame (while not held).
  double songClockStep();
  // The song clock on "Timing"'s display while a timed lyric runs.
  void showSongClock();
  // Brings `pager` and `shownFont` to the current text, logo state and font:
  // at once when nothing is on screen yet, otherwise by rows composed in the
  // background, the lyric on screen staying until they are uploaded.
  void followChange(const LyricSource& source, const LogoState& logoNow, size_t fontIndex,
                    float bars, float perWord);
  void showPending();
  // Real-font words into the word strip and their rectangles; false when no
  // strip could be made, and the pixel letters stand in.
  bool drawRealFontWords(size_t fontIndex, const std::vector<std::string>& words,
                         std::array<float, 4 * kMaxWords>& uv);
  float beatsPerWord() const;
  // With the pixel font: words it cannot show into the word strip, in the
  // embedded fallback face (and the faces after it); false when there are
  // none (or no strip).
  bool drawPixelFallbackWords(const std::vector<std::string>& words,
                              std::array<float, 4 * kMaxWords>& uv);
  // The word strip on its unit (the resting unit active again).
  void ensureWordStrip();
  void bindWordStrip();
  // Writes the page's tables unless the program still holds them.
  void writeWordTables(size_t fontIndex, bool realFont, bool pixelFallback,
                       const std::array<float, 4 * kMaxWords>& uv);

  // Where each of the effect's parameters sits in the list, resolved once.
  std::array<int, static_cast<size_t>(param::Id::Count)> paramAt_{};
  std::array<int, static_cast<size_t>(param::CueId::Count)> cueAt_{};
  int letterCaseAt_ = -1;

  // The cue buttons and the presses of each seen so far.
  const ffglqs::ParamEvent* restart_ = nullptr;
  const ffglqs::ParamEvent* nextLine_ = nullptr;
  const ffglqs::ParamEvent* previousLine_ = nullptr;
  uint64_t restartSeen_ = 0, nextSeen_ = 0, previousSeen_ = 0;
  LyricCursor cursor_;
  CueView cue_;
  bool songClockShown_ = false;
  double lastHostTime_ = 0.0;
  bool hostTimeSeen_ = false;

  // "Lyrics_File": how often the host set it at the last look, the read in
  // progress, and the lyric of the last good read (null: "Text" is shown).
  const ffglqs::ParamText* lyricsFile_ = nullptr;
  uint64_t fileSetsSeen_ = 0;
  LyricsFileLoader fileLoad_;
  std::shared_ptr<const LyricFileText> fileLyric_;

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
  // initialise), the page version, the font and the letter case.
  uint64_t tableStamp_ = 0;
  uint64_t tablePage_ = 0;
  size_t tableFont_ = 0;
  kiln::text::LetterCase tableCase_ = kiln::text::LetterCase::kUpper;
  bool tableFallback_ = false;
  bool pixelFallbackSaid_ = false;
  uint64_t tableWrites_ = 0;
  bool tablesWrittenThisFrame_ = false;
  // This frame's words as prepareDraw left them: drawn by a real font, or
  // by the pixel font with some in the strip, and their strip rectangles.
  bool frameRealFont_ = false;
  bool framePixelFallback_ = false;
  std::array<float, 4 * kMaxWords> frameUV_{};
};

}  // namespace kiln::wordpulse
