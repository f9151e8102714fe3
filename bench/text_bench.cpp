// kiln-text-bench: what real-font words cost on the CPU and in uploads. A full
// change of the 16 lyric rows (2048 x 192, text at 157 px) with cold glyphs
// (each embedded family's first use) and with a warm glyph cache, and the
// steady per-frame lyric step (text to words and 16 unchanged rows). Timed on
// the wall clock, uploads up to glFinish. Not a test: prints a Markdown table.
// The same changes made as the effect makes them, rows composed on the
// background thread: the render thread's share (splitting the lyric, planning
// the rows, then uploading the ready rows) and the time from the change to
// the rows in the texture, as median and 95th percentile.
//
//   kiln-text-bench [rounds] [background]   (default 40 warm rounds)
//
// With "background" only the background changes run, so that their first
// use of each family is cold (glyph cache and faces are per process).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_catalogue.h"
#include "host/core/gl_context.h"
#include "text/background_jobs.h"
#include "text/text_strip.h"
#include "wordpulse/lyric_pages.h"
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

double percentile95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)];
}

struct Split {
  double renderThread = 0;
  double total = 0;
};

// A change of the 16 words made in the background: the render thread splits
// the lyric and plans the rows, the background thread composes them, the
// render thread uploads them.
Split backgroundChange(kiln::text::TextStrip& strip, const kiln::fonts::FontEntry& font,
                       const std::string& text) {
  const auto start = Clock::now();
  kiln::wordpulse::LyricPager pager;
  pager.update(&text, {});
  pager.turnTo(0);
  std::vector<std::string> rows;
  for (const std::string& word : pager.page().words)
    rows.push_back(kiln::wordpulse::realFontText(word));
  auto batch = std::make_shared<kiln::text::RowBatch>(strip.planRows(font, rows));
  kiln::text::runInBackground([batch] { kiln::text::composeBatch(*batch); });
  Split split;
  split.renderThread = msSince(start);
  kiln::text::waitForBackgroundJobs();
  const auto upload = Clock::now();
  strip.applyRows(*batch);
  glFinish();
  split.renderThread += msSince(upload);
  split.total = msSince(start);
  return split;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const bool backgroundOnly = argc > 2 && std::string(argv[2]) == "background";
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

  const auto& anton = catalogue[1];
  std::vector<double> cold, warm, steady;
  const std::string text = kLyricA;
  if (!backgroundOnly) {
    // Cold: the first full change in each embedded family (face parse and
    // every glyph rasterized).
    for (size_t f = 1; f <= 8 && f < catalogue.size(); ++f)
      cold.push_back(fullChange(strip, catalogue[f], kLyricA));

    // Warm: the glyphs are cached; every row still changes (two lyrics in turn).
    fullChange(strip, anton, kLyricB);
    for (int r = 0; r < rounds; ++r)
      warm.push_back(fullChange(strip, anton, r % 2 ? kLyricB : kLyricA));

    // Steady frame: the text split and 16 rows that did not change.
    for (int r = 0; r < rounds * 25; ++r) {
      const auto start = Clock::now();
      const kiln::wordpulse::WordLayout layout = kiln::wordpulse::buildWordLayout(&text, {});
      for (size_t i = 0; i < layout.words.size(); ++i)
        strip.drawRow(static_cast<int>(i), anton, kiln::wordpulse::realFontText(layout.words[i]));
      steady.push_back(msSince(start));
    }
  }

  // The same in the background, on a fresh strip. After the changes above
  // the glyphs are cached; run with "background" for cold glyphs.
  // Making the strip itself (a blank 2048 x 3072 texture) is a render-thread
  // cost paid once per instance, at its first real-font frame.
  kiln::text::TextStrip bgStrip;
  const auto made = Clock::now();
  bgStrip.ensureStrip(kWordStripWidth, kWordStripRowHeight, kWordStripRows);
  glFinish();
  const double stripMs = msSince(made);
  std::vector<double> coldRender, coldTotal, warmRender, warmTotal;
  // Cold changes: in each family, 16 words of 3 letters from character sets
  // no earlier change used, so every glyph is rasterised (and the first
  // change of a family parses its face).
  const char* const coldSets[] = {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "abcdefghijklm",
                                  "nopqrstuvwxyz", "0123456789&?!", "#$%@+=<>/()[]"};
  for (size_t f = 1; f <= 8 && f < catalogue.size(); ++f) {
    for (const char* set : coldSets) {
      const std::string letters = set;
      std::string words;
      for (int w = 0; w < 16; ++w) {
        for (int k = 0; k < 3; ++k) words += letters[(3 * w + k) % letters.size()];
        words += ' ';
      }
      const Split s = backgroundChange(bgStrip, catalogue[f], words);
      coldRender.push_back(s.renderThread);
      coldTotal.push_back(s.total);
      if (!backgroundOnly) break;  // glyphs already cached: one change per family
    }
  }
  backgroundChange(bgStrip, anton, kLyricA);
  for (int r = 0; r < std::max(rounds, 50); ++r) {
    const Split s = backgroundChange(bgStrip, anton, r % 2 ? kLyricA : kLyricB);
    warmRender.push_back(s.renderThread);
    warmTotal.push_back(s.total);
  }

  if (!backgroundOnly) {
    std::printf("| Case | median ms | min ms | max ms |\n|---|---|---|---|\n");
    const auto row = [](const char* what, const std::vector<double>& v) {
      std::printf("| %s | %.3f | %.3f | %.3f |\n", what, median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    row("16 words at 157 px, cold glyphs (first use of each family)", cold);
    row("16 words at 157 px, warm glyph cache", warm);
    row("steady lyric step (split + 16 unchanged rows)", steady);
    std::printf("\nrow uploads: %llu\n", static_cast<unsigned long long>(strip.rowUploads()));
  }

  std::printf(
      "\n| Background change of 16 words | changes | median ms | p95 ms | max ms |\n"
      "|---|---|---|---|---|\n");
  const auto bgRow = [](const char* what, const std::vector<double>& v) {
    std::printf("| %s | %zu | %.3f | %.3f | %.3f |\n", what, v.size(), median(v), percentile95(v),
                *std::max_element(v.begin(), v.end()));
  };
  bgRow(backgroundOnly ? "render thread, cold glyphs (first use of each family)"
                       : "render thread, first use of each family (glyphs cached)",
        coldRender);
  bgRow(backgroundOnly ? "change to rows in the texture, cold glyphs"
                       : "change to rows in the texture, first use (glyphs cached)",
        coldTotal);
  std::printf("| making the strip (once per instance, render thread) | 1 | %.3f | | |\n", stripMs);
  bgRow("render thread, warm", warmRender);
  bgRow("change to rows in the texture, warm", warmTotal);
  strip.releaseStrip();
  bgStrip.releaseStrip();
  return 0;
}
