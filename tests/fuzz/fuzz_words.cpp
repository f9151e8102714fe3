// The lyric text split into words and into pages of steps, with every
// combination of the logo state. First byte: the logo flags; the rest: the
// "Text" parameter.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "wordpulse/lyric_pages.h"
#include "wordpulse/word_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiln::wordpulse;
  kiln::fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.byte();
  const LogoState logo{(flags & 1) != 0, (flags & 2) != 0};
  const std::string text(in.rest());
  const std::string* typed = (flags & 4) ? nullptr : &text;
  const WordLayout layout = buildWordLayout(typed, logo);
  // The table must describe codes that exist.
  if (layout.wordCount < 0 || layout.wordCount > kMaxWords || layout.textLen < 0 ||
      layout.textLen > kMaxCodes || layout.words.size() > static_cast<size_t>(kMaxWords))
    __builtin_trap();
  for (int i = 0; i < layout.wordCount; ++i) {
    if (layout.wordStart[i] < 0 || layout.wordLen[i] < 0 ||
        layout.wordStart[i] + layout.wordLen[i] > layout.textLen)
      __builtin_trap();
  }
  for (int i = 0; i < layout.textLen; ++i)
    if (layout.textCodes[i] < 0 || layout.textCodes[i] >= kLyricCharsetSize) __builtin_trap();

  // Every step lies inside the kept text; the pages cover the steps in order,
  // each within the word tables' bounds.
  const Lyric lyric = buildLyric(typed, logo);
  if (lyric.text.size() > kMaxLyricBytes || lyric.steps.size() > size_t(kMaxLyricSteps))
    __builtin_trap();
  for (const LyricStep& step : lyric.steps)
    if (size_t(step.begin) + step.length > lyric.text.size()) __builtin_trap();
  int next = 0;
  for (size_t p = 0; p < lyric.pages.size(); ++p) {
    const LyricPage& page = lyric.pages[p];
    if (page.first != next || page.count < 1 || page.count > kMaxWords) __builtin_trap();
    next += page.count;
    const WordLayout tables = pageLayout(lyric, static_cast<int>(p));
    if (tables.wordCount != page.count || tables.textLen > kMaxCodes) __builtin_trap();
  }
  if (next != static_cast<int>(lyric.steps.size())) __builtin_trap();
  for (int step : {0, 1, static_cast<int>(lyric.steps.size()) - 1}) {
    const int page = pageOfStep(lyric, step);
    if (!lyric.pages.empty() && (page < 0 || page >= static_cast<int>(lyric.pages.size())))
      __builtin_trap();
  }
  return 0;
}
