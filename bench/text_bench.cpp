// kiln-text-bench: what real-font words cost on the CPU and in uploads. A full
// change of the 16 lyric rows (2048 x 192, text at 157 px) with cold glyphs
// (each embedded family's first use) and with a warm glyph cache, and the
// steady per-frame lyric step (text to words and 16 unchanged rows). Timed on
// the wall clock, uploads up to glFinish. Not a test: prints a Markdown table.
//
//   kiln-text-bench [rounds]   (default 40 warm rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_catalogue.h"
#include "host/gl_context.h"
#include "text/text_strip.h"
#include "wordpulse/word_layout.h"
#include "wordpulse/word_strip.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

const char* const kLyricA =
    "PLAYING GAMES WITH ME UNDER NEON LIGHTS WE DANCE UNTIL MORNING BREAKS OPEN SKIES TONIGHT";
const char* const kLyricB =
    "WHISPER JUMPING QUICKLY OVER LAZY BROWN FOXES HERE VIBRANT ZEBRA KNIGHTS YELL BACK FAST";

// Draws the 16 words of `text` into the strip; returns the milliseconds up
// to glFinish.
double fullChange(kiln::text::TextStrip& strip, const kiln::fonts::FontEntry& font,
                  const std::string& text) {
  const kiln::wordpulse::WordLayout layout = kiln::wordpulse::buildWordLayout(&text, {});
  const auto start = Clock::now();
  for (size_t i = 0; i < layout.words.size(); ++i) {
    strip.drawRow(static_cast<int>(i), font, kiln::wordpulse::realFontText(layout.words[i]));
  }
  glFinish();
  return msSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  std::string error;
  auto context = kiln::host::GLContext::create(&error);
  if (!context) {
    std::fprintf(stderr, "kiln-text-bench: no GL context: %s\n", error.c_str());
    return 1;
  }
  const auto& catalogue = kiln::fonts::fontCatalogue();
  using kiln::wordpulse::kWordStripRowHeight;
  using kiln::wordpulse::kWordStripRows;
  using kiln::wordpulse::kWordStripWidth;
  kiln::text::TextStrip strip;
  strip.ensureStrip(kWordStripWidth, kWordStripRowHeight, kWordStripRows);

  // Cold: the first full change in each embedded family (face parse and
  // every glyph rasterized).
  std::vector<double> cold;
  for (size_t f = 1; f <= 8 && f < catalogue.size(); ++f)
    cold.push_back(fullChange(strip, catalogue[f], kLyricA));

  // Warm: the glyphs are cached; every row still changes (two lyrics in turn).
  const auto& anton = catalogue[1];
  fullChange(strip, anton, kLyricB);
  std::vector<double> warm;
  for (int r = 0; r < rounds; ++r)
    warm.push_back(fullChange(strip, anton, r % 2 ? kLyricB : kLyricA));

  // Steady frame: the text split and 16 rows that did not change.
  const std::string text = kLyricA;
  std::vector<double> steady;
  for (int r = 0; r < rounds * 25; ++r) {
    const auto start = Clock::now();
    const kiln::wordpulse::WordLayout layout = kiln::wordpulse::buildWordLayout(&text, {});
    for (size_t i = 0; i < layout.words.size(); ++i)
      strip.drawRow(static_cast<int>(i), anton, kiln::wordpulse::realFontText(layout.words[i]));
    steady.push_back(msSince(start));
  }

  std::printf("| Case | median ms | min ms | max ms |\n|---|---|---|---|\n");
  const auto row = [](const char* what, const std::vector<double>& v) {
    std::printf("| %s | %.3f | %.3f | %.3f |\n", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  row("16 words at 157 px, cold glyphs (first use of each family)", cold);
  row("16 words at 157 px, warm glyph cache", warm);
  row("steady lyric step (split + 16 unchanged rows)", steady);
  std::printf("\nrow uploads: %llu\n", static_cast<unsigned long long>(strip.rowUploads()));
  strip.releaseStrip();
  return 0;
}
