// A whole lyric as a list of steps, one per beat step of the word cycle, cut
// into pages that fit the shader's word tables (16 words, 64 glyph codes).
// Lines of the text are phrases: a page holds steps of one line only, so a
// new line starts a new page, and an empty line is a step that draws
// nothing. Pure CPU work, redone only when the text or the logo state
// changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wordpulse/lrc_reader.h"
#include "wordpulse/lyric_timing.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

// Bounds on what one lyric may hold; the rest of a longer text is dropped.
inline constexpr size_t kMaxLyricBytes = 64 * 1024;
inline constexpr int kMaxLyricSteps = 4096;

// A word of up to kMaxCodes bytes is one step, shrunk to the frame's width
// like any word. A longer one (a held scream, a URL) goes in pieces of this
// many bytes, so that each piece's letters stand at least 60 % as tall as
// those of a seven-letter word ("PLAYING") at the same "Size": both are
// fitted to the width, and 7 / 11 is 64 % (pieces of 64 were 11 %).
inline constexpr size_t kLongWordPiece = 11;

enum class StepKind : uint8_t {
  kWord,   // a word, or a piece of at most kLongWordPiece bytes of a longer one
  kLogo,   // the "{LOGO}" token: the logo takes this step
  kPause,  // an empty line: nothing is drawn
};

struct LyricStep {
  uint32_t begin = 0;   // first byte in Lyric::text
  uint32_t length = 0;  // bytes, one glyph code each; 0 for a pause
  StepKind kind = StepKind::kWord;
  uint32_t line = 0;  // line of the text it stands on, from 0 (a line break ends a line)
  uint32_t word = 0;  // which word of its line, from 0; the pieces of a word share it
};

struct LyricPage {
  int first = 0;  // index of its first step
  int count = 0;  // 1 to kMaxWords steps
};

struct Lyric {
  std::string text;  // after the length cap and the token rules
  std::vector<LyricStep> steps;
  std::vector<LyricPage> pages;
  // The first step of each line that has a step, in order: the lines a cue
  // moves between (an empty line is a pause step, so it counts).
  std::vector<int> lineFirst;
  bool cut = false;  // the text or its steps went past a cap
};

// Carriage return, line feed and the pair of both end a line.
constexpr bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

// What ends a word of the lyric: a word separator or a line break.
constexpr bool isStepSeparator(unsigned char c) { return isWordSeparator(c) || isLineBreak(c); }

// Splits the lyric: the first kMaxLyricBytes bytes of "Text" (the default
// lyric for a null text) after the token rules of resolveLyricText, a line
// break also counting as a separator; then at most kMaxLyricSteps steps. An
// empty or blank text, or one without any word and without a logo step,
// has no step: nothing is drawn.
Lyric buildLyric(const std::string* text, const LogoState& logo);

// Beats per step: Beats_Per_Word rounded, at least 1 (1 when not finite).
float beatsPerStep(float beatsPerWord);

// Which step of the beat grid the bar clock stands in: one step every
// beatsPerStep beats, four beats to a bar, counted from 0 in float
// arithmetic. 0 for a clock or setting that is not finite.
int64_t beatGridIndex(float beatClock, float beatsPerWord);

// The step the beat clock selects when no cue moved the lyric: the grid
// index wrapped after stepCount steps; 0 for an empty lyric.
int lyricStepAt(float beatClock, float beatsPerWord, int stepCount);

// `step` wrapped into 0 … stepCount - 1 (0 for an empty lyric).
int wrapStep(int64_t step, int stepCount);

// Index into Lyric::lineFirst of the line that holds `step` (0 when there is
// no line).
int lineOfStep(const Lyric& lyric, int step);

// Index of the page that holds `step` (0 for an empty lyric).
int pageOfStep(const Lyric& lyric, int step);

// The word tables of one page, laid out as buildWordLayout lays out a text
// that fits: codes back to back, a pause as a word of length 0 and the words
// as typed (a pause as an empty word).
WordLayout pageLayout(const Lyric& lyric, int page);
// The same into `out`, whose word list keeps its storage (a page turn of
// words that fit a short string allocates nothing once both lists grew).
void pageLayoutInto(const Lyric& lyric, int page, WordLayout& out);

// Where a lyric comes from: the "Text" parameter (null: there is none), or
// a lyrics file, which takes its place.
struct LyricSource {
  const std::string* text = nullptr;
  std::shared_ptr<const LyricFileText> file;
};

// The lyric of one instance, re-split only when its source or the logo
// state changes, and the page currently in the word tables.
class LyricPager {
 public:
  // Both word lists get their room for a full page here, so that no page
  // turn allocates it.
  LyricPager();
  // Re-splits (and re-times) when `source` or `logo` differ from the last
  // call; the page is picked again by the next turnTo.
  void update(const LyricSource& source, const LogoState& logo);
  void update(const std::string* text, const LogoState& logo) {
    update(LyricSource{text, {}}, logo);
  }

  // Whether update(source, logo) would leave the lyric as it is.
  bool matches(const LyricSource& source, const LogoState& logo) const;
  bool matches(const std::string* text, const LogoState& logo) const {
    return matches(LyricSource{text, {}}, logo);
  }

  // Takes over the lyric and page of `next` (split ahead of time); the
  // counters go on from this pager's, and version() changes.
  void adopt(LyricPager&& next);

  // Makes the page of `step` current. Its tables are rebuilt only when the
  // page changes; version() changes only when they differ from the last.
  void turnTo(int step);

  const Lyric& lyric() const { return lyric_; }
  // When each step shows, for a lyric from a timed file.
  const LyricTiming& timing() const { return timing_; }
  const WordLayout& page() const { return page_; }
  int pageBase() const;
  int stepCount() const { return static_cast<int>(lyric_.steps.size()); }
  uint64_t version() const { return version_; }
  uint64_t splits() const { return splits_; }  // how often the text was split

 private:
  bool built_ = false;
  std::string lastText_;
  bool lastNull_ = false;
  std::shared_ptr<const LyricFileText> lastFile_;
  LogoState lastLogo_;
  Lyric lyric_;
  LyricTiming timing_;
  int pageIndex_ = -1;
  WordLayout page_;
  WordLayout nextPage_;  // the page being laid out; swapped with page_
  uint64_t version_ = 0;
  uint64_t splits_ = 0;
};

}  // namespace kiln::wordpulse
