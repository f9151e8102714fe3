/*
 * Cuts a lyric text into steps, which are byte ranges of that text, groups the steps into pages,
 * and finds the step, line or page for a clock or step index. buildLyric walks the resolved text
 * line by line, addWords appending steps and addPages grouping them, so steps, pages and line
 * starts all stand in ascending order and can be searched by bisection. LyricPager caches the
 * result: update re-splits on a changed source, then turnTo lays out the page in a spare layout
 * and swaps it in.
 */
#include "wordpulse/lyric_pages.h"

#include <algorithm>
#include <cmath>

namespace kiln::wordpulse {

namespace {

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

bool hasWordByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return !isStepSeparator(static_cast<unsigned char>(c)); });
}

// Folds only ASCII a to z, so "{logo}" matches as well, independent of the locale.
bool isLogoToken(const std::string& text, size_t begin, size_t length) {
  if (length != kLogoToken.size()) return false;
  for (size_t k = 0; k < length; ++k) {
    char c = text[begin + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kLogoToken[k]) return false;
  }
  return true;
}

// The first kMaxLyricBytes bytes, not ending inside a UTF-8 sequence.
std::string cappedText(const std::string& text, bool* cut) {
  if (text.size() <= kMaxLyricBytes) return text;
  *cut = true;
  // text[end] is the first byte dropped: if it continues a sequence, the cut moves back to that
  // sequence's lead byte. A three-byte character starting at 65535 puts a continuation byte at
  // 65536, so the cut falls at 65535.
  size_t end = kMaxLyricBytes;
  for (int back = 0; back < 3 && end > 0 && isContinuationByte(text[end]); ++back) --end;
  return text.substr(0, end);
}

// An empty or blank text (nothing but separators, or tokens of a logo that
// is not there) gives no step at all: no word and no logo step, never the
// default lyric, which only a missing text parameter shows.
std::string resolvedText(const std::string* text, const LogoState& logo, bool* cut) {
  if (text == nullptr) return kDefaultLyric;
  std::string t = cappedText(*text, cut);
  if (!logo.hasLogo) eraseLogoTokens(t);
  if (!hasWordByte(t)) return {};
  if (logo.hasLogo && logo.withText) {
    bool found = false;
    for (size_t at = 0; !found && at + kLogoToken.size() <= t.size(); ++at)
      found = isLogoToken(t, at, kLogoToken.size());
    if (!found) {
      // The space makes the token a word of its own, which addWords needs to give it a logo step.
      // It comes after the length cap, so the text may end slightly longer than kMaxLyricBytes.
      t += ' ';
      t += kLogoToken;
    }
  }
  return t;
}

// Steps of the words in [begin, end) of line `line`; false once the step
// cap is reached.
bool addWords(Lyric& lyric, size_t begin, size_t end, uint32_t line) {
  const std::string& t = lyric.text;
  size_t i = begin;
  uint32_t word = 0;
  while (i < end) {
    if (isStepSeparator(static_cast<unsigned char>(t[i]))) {
      ++i;
      continue;
    }
    size_t wordEnd = i;
    while (wordEnd < end && !isStepSeparator(static_cast<unsigned char>(t[wordEnd]))) ++wordEnd;
    const bool logo = isLogoToken(t, i, wordEnd - i);
    // A word longer than the code table goes in pieces; a piece does not end
    // inside a UTF-8 sequence when it can help it.
    const size_t piece =
        wordEnd - i > static_cast<size_t>(kMaxCodes) ? kLongWordPiece : wordEnd - i;
    // A 70-byte ASCII word gives six pieces of 11 bytes and one of 4: seven steps sharing one word
    // number.
    while (i < wordEnd) {
      // Tested only when another step is due, so a text of exactly kMaxLyricSteps steps does not
      // count as cut. A long word may keep its first pieces and lose the rest.
      if (static_cast<int>(lyric.steps.size()) == kMaxLyricSteps) return false;
      size_t length = std::min(wordEnd - i, piece);
      if (i + length < wordEnd) {
        for (int back = 0; back < 3 && length > 1 && isContinuationByte(t[i + length]); ++back)
          --length;
      }
      LyricStep step;
      step.begin = static_cast<uint32_t>(i);
      step.length = static_cast<uint32_t>(length);
      step.kind = logo ? StepKind::kLogo : StepKind::kWord;
      step.line = line;
      step.word = word;
      lyric.steps.push_back(step);
      i += length;
    }
    ++word;
  }
  return true;
}

// Pages of the steps from `first` on, all of one line.
void addPages(Lyric& lyric, int first) {
  const int end = static_cast<int>(lyric.steps.size());
  int codes = 0;
  for (int s = first; s < end; ++s) {
    const int length = static_cast<int>(lyric.steps[s].length);
    LyricPage* page = lyric.pages.empty() ? nullptr : &lyric.pages.back();
    // The first test forces a page at each new line and also guards the null page. With words of
    // 11 bytes, five make 55 codes and a sixth would make 66, so it opens the next page.
    if (s == first || page->count == kMaxWords || codes + length > kMaxCodes) {
      lyric.pages.push_back({s, 0});
      page = &lyric.pages.back();
      codes = 0;
    }
    ++page->count;
    codes += length;
  }
}

// Compares whole tables, unused tail included, which works because pageLayoutInto zeroes them
// before filling.
bool sameLayout(const WordLayout& a, const WordLayout& b) {
  return a.textCodes == b.textCodes && a.textLen == b.textLen && a.wordStart == b.wordStart &&
         a.wordLen == b.wordLen && a.wordCount == b.wordCount && a.logoWord == b.logoWord &&
         a.words == b.words;
}

}  // namespace

Lyric buildLyric(const std::string* text, const LogoState& logo) {
  Lyric lyric;
  lyric.text = resolvedText(text, logo, &lyric.cut);
  const std::string& t = lyric.text;
  size_t i = 0;
  uint32_t line = 0;
  while (i < t.size()) {
    size_t end = i;
    while (end < t.size() && !isLineBreak(static_cast<unsigned char>(t[end]))) ++end;
    const int first = static_cast<int>(lyric.steps.size());
    if (!addWords(lyric, i, end, line)) {
      lyric.cut = true;
      // Steps added before the cap was hit still need their page and line start, or the lookups
      // would assign them to the previous line's.
      addPages(lyric, first);
      if (static_cast<int>(lyric.steps.size()) > first) lyric.lineFirst.push_back(first);
      break;
    }
    const bool ended = end < t.size();
    // A line of blanks counts as empty too, but only when a line break ends it; trailing blanks
    // give no step.
    if (static_cast<int>(lyric.steps.size()) == first && ended) {
      // An empty line: one step that draws nothing.
      if (first == kMaxLyricSteps) {
        lyric.cut = true;
        break;
      }
      LyricStep pause;
      pause.begin = static_cast<uint32_t>(i);
      pause.kind = StepKind::kPause;
      pause.line = line;
      lyric.steps.push_back(pause);
    }
    addPages(lyric, first);
    if (static_cast<int>(lyric.steps.size()) > first) lyric.lineFirst.push_back(first);
    if (!ended) break;
    // Skipping both bytes of a CR LF pair keeps "A\r\nB" from gaining a pause between its words.
    i = end + ((t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n') ? 2 : 1);
    ++line;
  }
  return lyric;
}

float beatsPerStep(float beatsPerWord) {
  if (!std::isfinite(beatsPerWord)) return 1.0f;
  // Halves round up: 2.5 gives 3, while 0.2 gives 0 and is raised to 1.
  return std::max(std::floor(beatsPerWord + 0.5f), 1.0f);
}

int64_t beatGridIndex(float beatClock, float beatsPerWord) {
  if (!std::isfinite(beatClock) || !std::isfinite(beatsPerWord)) return 0;
  // Rounding down keeps steps equally long below zero. At two beats per word, bar 1.25 is 5 / 2 =
  // 2.5, index 2, and bar -0.1 is -0.2, index -1.
  const float n = std::floor(4.0f * beatClock / beatsPerStep(beatsPerWord));
  // Far beyond any show's length; keeps the conversion defined.
  constexpr float kLimit = 4.0e18f;
  // A finite clock can still overflow to infinity when multiplied by four, hence the second
  // finiteness test.
  if (!std::isfinite(n) || std::fabs(n) > kLimit) return 0;
  return static_cast<int64_t>(n);
}

int lyricStepAt(float beatClock, float beatsPerWord, int stepCount) {
  return wrapStep(beatGridIndex(beatClock, beatsPerWord), stepCount);
}

int wrapStep(int64_t step, int stepCount) {
  if (stepCount <= 0) return 0;
  const int64_t wrapped = step % stepCount;
  // The remainder keeps the sign of `step`: -1 with five steps leaves -1, which becomes 4.
  return static_cast<int>(wrapped < 0 ? wrapped + stepCount : wrapped);
}

int lineOfStep(const Lyric& lyric, int step) {
  const auto after = std::upper_bound(lyric.lineFirst.begin(), lyric.lineFirst.end(), step);
  return after == lyric.lineFirst.begin() ? 0
                                          : static_cast<int>(after - lyric.lineFirst.begin()) - 1;
}

int pageOfStep(const Lyric& lyric, int step) {
  if (lyric.pages.empty()) return 0;
  const auto after = std::upper_bound(lyric.pages.begin(), lyric.pages.end(), step,
                                      [](int s, const LyricPage& p) { return s < p.first; });
  return after == lyric.pages.begin() ? 0 : static_cast<int>(after - lyric.pages.begin()) - 1;
}

WordLayout pageLayout(const Lyric& lyric, int page) {
  WordLayout layout;
  pageLayoutInto(lyric, page, layout);
  return layout;
}

void pageLayoutInto(const Lyric& lyric, int page, WordLayout& out) {
  out.textCodes.fill(0);
  out.wordStart.fill(0);
  out.wordLen.fill(0);
  out.logoWord.fill(0);
  out.wordCount = 0;
  out.textLen = 0;
  // An empty lyric arrives here as page 0 of none and leaves a blank layout.
  if (page < 0 || page >= static_cast<int>(lyric.pages.size())) {
    out.words.clear();
    return;
  }
  const LyricPage& p = lyric.pages[page];
  out.words.resize(static_cast<size_t>(p.count));
  int32_t f = 0;
  for (int i = 0; i < p.count; ++i) {
    const LyricStep& step = lyric.steps[p.first + i];
    // Words of 2 and 3 codes start at 0 and 2 and leave textLen at 5; a pause does not advance
    // `f`.
    out.wordStart[i] = f;
    out.logoWord[i] = step.kind == StepKind::kLogo ? 1 : 0;
    const std::string_view word(lyric.text.data() + step.begin, step.length);
    // Codes are never more than bytes, so a page's codes fit as its bytes do.
    out.wordLen[i] = pixelCodesOf(word, out.textCodes.data() + f, kMaxCodes - f);
    f += out.wordLen[i];
    out.words[i].assign(word);
  }
  out.wordCount = p.count;
  out.textLen = f;
}

LyricPager::LyricPager() {
  page_.words.reserve(kMaxWords);
  nextPage_.words.reserve(kMaxWords);
}

bool LyricPager::matches(const LyricSource& source, const LogoState& logo) const {
  if (!built_ || logo.hasLogo != lastLogo_.hasLogo || logo.withText != lastLogo_.withText)
    return false;
  // A file is compared by pointer, not content, and while one is set a changed text parameter
  // makes no difference.
  if (source.file != nullptr || lastFile_ != nullptr) return source.file == lastFile_;
  const bool isNull = source.text == nullptr;
  return isNull == lastNull_ && (isNull || *source.text == lastText_);
}

void LyricPager::adopt(LyricPager&& next) {
  // Both sums are taken before the move overwrites this pager's counters. The extra 1 changes the
  // version even if `next` never turned a page: 5 and 0 give 6.
  const uint64_t version = version_ + next.version_ + 1;
  const uint64_t splits = splits_ + next.splits_;
  *this = std::move(next);
  version_ = version;
  splits_ = splits;
}

void LyricPager::update(const LyricSource& source, const LogoState& logo) {
  if (matches(source, logo)) return;
  const std::string* text = source.file != nullptr ? &source.file->text : source.text;
  built_ = true;
  lastNull_ = text == nullptr;
  lastLogo_ = logo;
  // Holding the file keeps its address from being reused, so the pointer comparison in matches
  // stays valid.
  lastFile_ = source.file;
  lastText_ = source.file != nullptr || text == nullptr ? std::string() : *text;
  lyric_ = buildLyric(text, logo);
  timing_ = source.file != nullptr ? timeLyric(lyric_, *source.file, logo) : LyricTiming();
  ++splits_;
  // No page has this index, so the next turnTo lays out its page even when the number is the same
  // as before.
  pageIndex_ = -1;
}

void LyricPager::turnTo(int step) {
  const int index = pageOfStep(lyric_, step);
  if (index == pageIndex_) return;
  pageIndex_ = index;
  pageLayoutInto(lyric_, index, nextPage_);
  // A different page with identical tables, such as a repeated chorus line, keeps the version; the
  // index has moved on already, so pageBase is right.
  if (sameLayout(nextPage_, page_)) return;
  std::swap(page_, nextPage_);
  ++version_;
}

// Subtracting this from a step gives its word slot on the current page; it is 0 until turnTo has
// picked a page.
int LyricPager::pageBase() const {
  return pageIndex_ >= 0 && pageIndex_ < static_cast<int>(lyric_.pages.size())
             ? lyric_.pages[pageIndex_].first
             : 0;
}

}  // namespace kiln::wordpulse
