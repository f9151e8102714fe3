// A whole lyric as a list of steps, one per beat step of the word cycle, cut
// into pages that fit the shader's word tables (16 words, 64 glyph codes).
// Lines of the text are phrases: a page holds steps of one line only, so a
// new line starts a new page, and an empty line is a step that draws
// nothing. Pure CPU work, redone only when the text or the logo state
// changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
};

struct LyricPage {
  int first = 0;  // index of its first step
  int count = 0;  // 1 to kMaxWords steps
};

struct Lyric {
  std::string text;  // after the length cap and the token rules
  std::vector<LyricStep> steps;
  std::vector<LyricPage> pages;
  bool cut = false;  // the text or its steps went past a cap
};

// Carriage return, line feed and the pair of both end a line.
constexpr bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

// Splits the lyric: the first kMaxLyricBytes bytes of "Text" (the default
// lyric for a null text) after the token rules of resolveLyricText, a line
// break also counting as a separator; then at most kMaxLyricSteps steps. An
// empty or blank text, or one without any word and without a logo step,
// has no step: nothing is drawn.
Lyric buildLyric(const std::string* text, const LogoState& logo);

// The step the beat clock selects, in the shader's float arithmetic: one
// step every Beats_Per_Word beats (rounded, at least 1), four beats to a
// bar, wrapping after stepCount steps. 0 for an empty lyric or a clock or
// setting that is not finite.
int lyricStepAt(float beatClock, float beatsPerWord, int stepCount);

// Index of the page that holds `step` (0 for an empty lyric).
int pageOfStep(const Lyric& lyric, int step);

// The word tables of one page, laid out as buildWordLayout lays out a text
// that fits: codes back to back, a pause as a word of length 0 and the words
// as typed (a pause as an empty word).
WordLayout pageLayout(const Lyric& lyric, int page);

// The lyric of one instance, re-split only when the text or the logo state
// changes, and the page currently in the word tables.
class LyricPager {
 public:
  // Re-splits when `text` or `logo` differ from the last call; the page is
  // picked again by the next turnTo.
  void update(const std::string* text, const LogoState& logo);

  // Whether update(text, logo) would leave the lyric as it is.
  bool matches(const std::string* text, const LogoState& logo) const;

  // Takes over the lyric and page of `next` (split ahead of time); the
  // counters go on from this pager's, and version() changes.
  void adopt(LyricPager&& next);

  // Makes the page of `step` current. Its tables are rebuilt only when the
  // page changes; version() changes only when they differ from the last.
  void turnTo(int step);

  const Lyric& lyric() const { return lyric_; }
  const WordLayout& page() const { return page_; }
  int pageBase() const;
  int stepCount() const { return static_cast<int>(lyric_.steps.size()); }
  uint64_t version() const { return version_; }
  uint64_t splits() const { return splits_; }  // how often the text was split

 private:
  bool built_ = false;
  std::string lastText_;
  bool lastNull_ = false;
  LogoState lastLogo_;
  Lyric lyric_;
  int pageIndex_ = -1;
  WordLayout page_;
  uint64_t version_ = 0;
  uint64_t splits_ = 0;
};

}  // namespace kiln::wordpulse
