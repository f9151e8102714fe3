// Letters the chosen face lacks come from other faces: embedded first, then
// installed faces of families that cover many scripts; a letter in no face
// is named once.
#include "text/fallback_faces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffgl/plugin_log.h"
#include "fonts/font_catalogue.h"
#include "text/line_render.h"

namespace kiln::text {
namespace {

// The path is made up; the order test works with labels and never asks for a face.
fonts::FontEntry installed(const std::string& label) {
  fonts::FontEntry entry;
  entry.label = label;
  entry.path = "/fonts/" + label + ".ttf";
  return entry;
}

// Covers the order of families and, inside one family, of styles: bold, then regular, then italic.
TEST(FallbackFaces, OrderIsEmbeddedThenPreferredFamiliesThenOthers) {
  std::vector<fonts::FontEntry> catalogue = fonts::fixedEntries();
  const size_t fixed = catalogue.size();
  for (const char* label :
       {"Alpha Sans", "Alpha Sans Italic", "DejaVu Sans", "Droid Sans Fallback", "Noto Sans",
        "Noto Sans Arabic Bold", "Noto Sans Bold", "Noto Sans Italic", "Noto Sansation"})
    catalogue.push_back(installed(label));
  // The list's order is the preference. "Noto Sans Arabic" has its own place although it begins
  // with "Noto Sans".
  const std::vector<std::string> families = {"Noto Sans", "Noto Sans Arabic", "DejaVu Sans",
                                             "Droid Sans Fallback"};
  const std::vector<size_t> order = fallbackOrder(catalogue, families);
  std::vector<std::string> labels;
  for (size_t i : order) labels.push_back(catalogue[i].label);
  // The embedded faces (the pixel font is none), the fallback face first.
  ASSERT_GE(labels.size(), fixed - 1);
  EXPECT_EQ(labels[0], fallbackEntry().label);
  // The pixel font is in the fixed entries but not in the order, so the installed faces start at
  // fixed - 1. The size check above keeps this iterator in range.
  const std::vector<std::string> installedOrder(labels.begin() + (fixed - 1), labels.end());
  // "Noto Sansation" only shares leading letters with "Noto Sans", so it comes last with the other
  // families. "Alpha Sans Italic" is left out, while the preferred family keeps its italic.
  EXPECT_EQ(installedOrder,
            (std::vector<std::string>{"Noto Sans Bold", "Noto Sans", "Noto Sans Italic",
                                      "Noto Sans Arabic Bold", "DejaVu Sans", "Droid Sans Fallback",
                                      "Alpha Sans", "Noto Sansation"}));
}

// Counts pixels of at least half coverage; a line that was not rendered counts as 0.
int lit(const std::optional<LineBitmap>& line) {
  int n = 0;
  if (line)
    for (uint8_t v : line->pixels) n += v > 127;
  return n;
}

TEST(FallbackFaces, AJapaneseWordInAntonIsDrawnByAnInstalledFace) {
  const FontFace* kanji = fallbackFaceFor(U'日');
  if (kanji == nullptr)
    GTEST_SKIP() << "no installed face has Japanese (install fonts-droid-fallback)";
  const FontFace* anton = faceFor(fonts::fontCatalogue()[1]);
  ASSERT_TRUE(anton->loaded);
  const FontFace* fallback = faceFor(fallbackEntry());
  GlyphCache glyphs;
  // No lookup function is passed here, so the installed face is not consulted; the next call
  // differs only in passing one.
  const auto boxes = renderLineWithFaces(*anton, fallback, "日本", 64, glyphs);
  const auto drawn = renderLineWithFaces(*anton, fallback, "日本", 64, glyphs, kUnlimitedLineWidth,
                                         &fallbackFaceFor);
  ASSERT_TRUE(boxes && drawn);
  EXPECT_NE(boxes->pixels, drawn->pixels);
  EXPECT_GT(lit(drawn), 200);
  // The same letters drawn by that face alone, at the fallback size.
  const auto alone = renderLineWithFaces(*kanji, nullptr, "日本", 64, glyphs);
  ASSERT_TRUE(alone);
  // Scaling a glyph's sides scales its area by the square: at a scale of 0.9, 0.81 of the pixels
  // would stay lit. The tolerance is a quarter of the unscaled count, since edge pixels do not
  // scale exactly.
  EXPECT_NEAR(lit(drawn), lit(alone) * kFallbackScale * kFallbackScale, lit(alone) * 0.25);
}

TEST(FallbackFaces, ALetterInNoFaceIsNamedOnce) {
  const std::string letter = "\xF4\x8F\xBF\xBD";  // U+10FFFD, private use
  ASSERT_EQ(fallbackFaceFor(0x10FFFD), nullptr);
  auto channel = std::make_shared<kiln::log::Channel>();
  kiln::log::Scope scope(channel);
  ::testing::internal::CaptureStderr();
  // Draws the same text three times, so a message written on each draw would show up more than
  // once.
  for (int draw = 0; draw < 3; ++draw)
    EXPECT_TRUE(renderLineTrueType(fonts::fontCatalogue()[1], "A" + letter, 48));
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string line = "the letter " + letter + " is in no font on this machine";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // First and last match at the same place means exactly one. The check above is needed as well,
  // since both searches give npos when the line is absent.
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

}  // namespace
}  // namespace kiln::text
