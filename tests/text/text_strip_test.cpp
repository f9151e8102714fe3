// The CPU half of the text strip: shrinking wide lines and laying a line into
// a row buffer.
#include "text/text_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_catalogue.h"
#include "text/font_face.h"
#include "text/glyph_cache.h"

namespace kiln::text {
namespace {

LineBitmap bitmap(int w, int h, const std::vector<uint8_t>& pixels) {
  LineBitmap b;
  b.width = w;
  b.height = h;
  b.pixels = pixels;
  return b;
}

TEST(ShrinkToWidth, HalvingAveragesTwoByTwoAndCentres) {
  // 8 x 6 -> 4 wide, 3 high, placed from row (6 - 3) / 2 = 1.
  std::vector<uint8_t> src(8 * 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) src[y * 8 + x] = static_cast<uint8_t>(10 * x + 100 * (y % 2));
  }
  const LineBitmap out = shrinkToWidth(bitmap(8, 6, src), 4);
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 6);
  const std::vector<uint8_t> expected = {
      0,  0,  0,  0,    // above the centred band
      55, 75, 95, 115,  // (10x + 10x+10 + 100 + 100 + ...) / 4
      55, 75, 95, 115,  //
      55, 75, 95, 115,  //
      0,  0,  0,  0,    //
      0,  0,  0,  0,
  };
  EXPECT_EQ(out.pixels, expected);
}

TEST(ShrinkToWidth, UnevenRatioUsesTruncatedBoxes) {
  // Ratio 0.4: destination columns take source columns {0,1}, {2,3,4}, {5,6}, {7,8,9}.
  const LineBitmap out = shrinkToWidth(bitmap(10, 1, {0, 10, 20, 30, 40, 50, 60, 70, 80, 91}), 4);
  EXPECT_EQ(out.height, 1);
  EXPECT_EQ(out.pixels, (std::vector<uint8_t>{5, 30, 55, 80}));  // 80.33 truncated
  // Not wider than the strip: unchanged.
  const LineBitmap same = shrinkToWidth(bitmap(3, 1, {1, 2, 3}), 4);
  EXPECT_EQ(same.width, 3);
}

TEST(ComposeRow, PixelFontLineAtTopLeft) {
  std::vector<uint8_t> row;
  const FontEntry& pixel = fonts::fontCatalogue()[0];
  const int used = composeRow(pixel, "C", 64, 40, row);  // blocks of 4: 28 x 40
  EXPECT_EQ(used, 28);
  ASSERT_EQ(row.size(), 64u * 40u);
  const LineBitmap line = renderLinePixel("C", 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(row[y * 64 + x], x < 28 ? line.at(x, y) : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(composeRow(pixel, "", 64, 40, row), 0);
  EXPECT_EQ(row, std::vector<uint8_t>(64 * 40, 0));
}

TEST(ComposeRow, WideLineIsShrunkToTheRow) {
  std::vector<uint8_t> row;
  const FontEntry& pixel = fonts::fontCatalogue()[0];
  // 10 characters at blocks of 2: 122 x 20 pixels into a 61-wide row.
  const int used = composeRow(pixel, "CCCCCCCCCC", 61, 20, row);
  EXPECT_EQ(used, 61);
  const LineBitmap shrunk = shrinkToWidth(renderLinePixel("CCCCCCCCCC", 20), 61);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 61; ++x) ASSERT_EQ(row[y * 61 + x], shrunk.at(x, y));
  }
  // The band is 10 rows high, centred in 20: rows 0..4 and 15..19 stay empty.
  for (int x = 0; x < 61; ++x) {
    EXPECT_EQ(row[2 * 61 + x], 0);
    EXPECT_EQ(row[17 * 61 + x], 0);
  }
}

TEST(ComposeRow, TrueTypeUsesEightyTwoPercentOfTheRow) {
  std::vector<uint8_t> row;
  const FontEntry& anton = fonts::fontCatalogue()[1];
  const int used = composeRow(anton, "Hi", 512, 192, row);
  const auto line = renderLineTrueType(anton, "Hi", 157);
  ASSERT_TRUE(line);
  EXPECT_EQ(used, line->width);
  EXPECT_EQ(line->height, 165);  // 157 + 8 rows fit inside the 192-pixel row
  for (int y = 0; y < line->height; ++y) {
    for (int x = 0; x < line->width; ++x) ASSERT_EQ(row[y * 512 + x], line->at(x, y));
  }
  FontEntry missing;
  missing.label = "Missing";
  missing.path = "/nonexistent.ttf";
  EXPECT_EQ(composeRow(missing, "Hi", 512, 192, row), 0);
  EXPECT_EQ(row, std::vector<uint8_t>(512 * 192, 0));
}

// The row a line gives without any layout limit: shrunk when wider than the
// row, then copied to the top-left.
std::vector<uint8_t> unlimitedRow(const LineBitmap& line, int width, int rowHeight) {
  const LineBitmap shown = shrinkToWidth(line, width);
  std::vector<uint8_t> row(static_cast<size_t>(width) * rowHeight, 0);
  for (int y = 0; y < std::min(shown.height, rowHeight); ++y)
    for (int x = 0; x < std::min(shown.width, width); ++x) row[y * width + x] = shown.at(x, y);
  return row;
}

std::string repeated(std::string_view unit, size_t bytes) {
  std::string s;
  while (s.size() < bytes) s.append(unit);
  return s;
}

TEST(LongWords, RowsWithinTheLayoutLimitAreUnchanged) {
  // A 512-wide row lays lines out up to 8192 pixels: words that fit, words
  // shrunk a little and words shrunk almost to the limit draw as before.
  const FontEntry& pixel = fonts::fontCatalogue()[0];
  const FontEntry& anton = fonts::fontCatalogue()[1];
  struct Case {
    const FontEntry* entry;
    std::string text;
  };
  const std::vector<Case> cases = {
      {&anton, "WORD"},
      {&anton, repeated("AVATAR", 60)},  // about 5.5 rows wide
      {&anton, repeated("WOW", 120)},    // close to the limit
      {&pixel, repeated("C", 40)},       // blocks of 19: 4579 wide
      {&pixel, repeated("C", 71)},       // 8113 wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry->label + " " + std::to_string(c.text.size()));
    std::vector<uint8_t> row;
    const int used = composeRow(*c.entry, c.text, 512, 192, row);
    const auto line = c.entry->isPixelFont()
                          ? std::optional<LineBitmap>(renderLinePixel(c.text, 192))
                          : renderLineTrueType(*c.entry, c.text, 157);
    ASSERT_TRUE(line);
    ASSERT_LE(line->width, lineWidthLimit(512));
    EXPECT_EQ(used, std::min(line->width, 512));
    EXPECT_EQ(row, unlimitedRow(*line, 512, 192));
  }
}

TEST(LongWords, AWordOfAnyLengthCostsOneLineOfTheLimit) {
  const FontEntry& pixel = fonts::fontCatalogue()[0];
  const FontEntry& anton = fonts::fontCatalogue()[1];
  const int limit = lineWidthLimit(2048);
  EXPECT_EQ(limit, 16 * 2048);
  for (const size_t bytes : {size_t{100} << 10, size_t{1} << 20}) {
    for (const std::string_view unit : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Ãá»"}) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes of " + std::string(unit));
      const std::string word = repeated(unit, bytes);
      GlyphCache glyphs;
      const auto line =
          renderLineWithFaces(*faceFor(anton), faceFor(fallbackEntry()), word, 157, glyphs, limit);
      ASSERT_TRUE(line);
      EXPECT_EQ(line->width, limit);
      EXPECT_EQ(line->pixels.size(), static_cast<size_t>(limit) * line->height);
      // What is drawn depends only on the word's beginning: the first 2,000
      // characters already reach past the limit.
      GlyphCache fresh;
      const auto head = renderLineWithFaces(*faceFor(anton), faceFor(fallbackEntry()),
                                            repeated(unit, 2000 * unit.size()), 157, fresh, limit);
      ASSERT_TRUE(head);
      EXPECT_EQ(head->pixels, line->pixels);
      // Only the glyphs of the letters in use were rasterised, each at a few
      // subpixel steps.
      EXPECT_LE(glyphs.rasterizedCount(), 26u * kSubpixelSteps);

      const LineBitmap blocks = renderLinePixel(word, 192, limit);
      EXPECT_EQ(blocks.width, limit);
      EXPECT_EQ(blocks.pixels.size(), static_cast<size_t>(limit) * 190);

      std::vector<uint8_t> row;
      EXPECT_EQ(composeRow(anton, word, 2048, 192, row), 2048);
      EXPECT_EQ(composeRow(pixel, word, 2048, 192, row), 2048);
    }
  }
}

}  // namespace
}  // namespace kiln::text
