/*
 * Checks the block-pixel line renderer and the transliteration table against hand-written
 * expectations. The line tests render UTF-8 text at a requested height, then turn the bitmap back
 * into seven row bytes per character and compare those with the design rows. The block size s has
 * to be passed in by each test, since it is worked out from the requested height and not stored in
 * the constants. The last test looks at the table directly, without drawing.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "text/line_render.h"
#include "text/pixel_font.h"
#include "text/transliteration.h"

namespace kiln::text {
namespace {

using Rows = std::array<uint8_t, 7>;

// Rows as written in the font's design table.
constexpr Rows kC = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
constexpr Rows kQuestion = {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04};
constexpr Rows kHyphen = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
constexpr Rows kDegree = {0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00};

// Reads character i of a pixel line back as row bytes, checking that every
// s x s block is uniform.
Rows readGlyph(const LineBitmap& line, int s, int i) {
  // Inverts the layout: one block of margin at the left, two at the top, and six blocks per
  // character (five columns and a gap). With s = 3 and i = 1, the glyph starts at x = 3 + 18 = 21,
  // y = 6.
  Rows rows{};
  const int left = s + 6 * s * i;
  for (int r = 0; r < 7; ++r) {
    for (int k = 0; k < 5; ++k) {
      const uint8_t v = line.at(left + k * s, 2 * s + r * s);
      for (int dy = 0; dy < s; ++dy) {
        for (int dx = 0; dx < s; ++dx) {
          EXPECT_EQ(line.at(left + k * s + dx, 2 * s + r * s + dy), v);
        }
      }
      // Bit 4 is the leftmost column, so 0x10 lights only the left edge. A uniform block of some
      // in-between value passes the check above but reads as unlit here.
      if (v == 255) rows[r] |= static_cast<uint8_t>(1 << (4 - k));
    }
  }
  return rows;
}

// Counts every nonzero pixel, including partial values that readGlyph would treat as unlit.
int litPixels(const LineBitmap& line) {
  int n = 0;
  for (uint8_t v : line.pixels) n += v != 0;
  return n;
}

TEST(PixelLine, CedillaAt192IsBigC) {
  const LineBitmap line = renderLinePixel("\xC3\x87", 192);
  // A height of 192 gives blocks of 19: (6 + 1) * 19 = 133 wide and 10 * 19 = 190 high.
  EXPECT_EQ(line.width, 133);
  EXPECT_EQ(line.height, 190);
  EXPECT_EQ(readGlyph(line, 19, 0), kC);
  // Nothing outside the glyph's 5 x 7 blocks.
  int glyphBits = 0;
  // kC has 13 lit bits, so exactly 13 * 361 = 4693 pixels may be lit; stray ink in the margins
  // would raise the count.
  for (uint8_t row : kC) glyphBits += __builtin_popcount(row);
  EXPECT_EQ(litPixels(line), glyphBits * 19 * 19);
}

TEST(PixelLine, SmallSizesUseOnePixelBlocks) {
  const LineBitmap line = renderLinePixel("-", 12);
  EXPECT_EQ(line.height, 10);
  EXPECT_EQ(line.width, 8);  // 6 + 1 columns, raised to the minimum of 8
  EXPECT_EQ(readGlyph(line, 1, 0), kHyphen);
  const LineBitmap empty = renderLinePixel("", 40);
  EXPECT_EQ(empty.width, 8);
  EXPECT_EQ(empty.height, 40);
  EXPECT_EQ(litPixels(empty), 0);
}

TEST(PixelLine, GlyphChoiceForNonAsciiCodePoints) {
  struct Case {
    const char* what;
    const char* utf8;
    Rows expected;
  };
  const Case cases[] = {
      {"Cyrillic Zhe", "\xD0\x96", kQuestion},
      {"euro sign", "\xE2\x82\xAC", kQuestion},
      {"em dash", "\xE2\x80\x94", kHyphen},
      {"en dash", "\xE2\x80\x93", kHyphen},
      {"masculine ordinal", "\xC2\xBA", kDegree},
      {"C with cedilla", "\xC3\x87", kC},
      {"C with dot (transliterated)", "\xC4\x8A", kC},
  };
  for (const Case& c : cases) {
    const LineBitmap line = renderLinePixel(c.utf8, 20);
    EXPECT_EQ(line.width, 2 * 7) << c.what;
    EXPECT_EQ(readGlyph(line, 2, 0), c.expected) << c.what;
  }
  EXPECT_EQ(pixelGlyphFor(0x2019), pixelGlyphOf('\''));
  EXPECT_EQ(pixelGlyphFor(0x201C), pixelGlyphOf('"'));
  EXPECT_EQ(pixelGlyphFor(0x03BC), pixelGlyphOf('u'));
  EXPECT_EQ(pixelGlyphFor(0x2022), pixelGlyphOf('.'));
}

TEST(PixelLine, CharactersAdvanceBySixBlocks) {
  const LineBitmap line = renderLinePixel("C-C", 30);  // s = 3
  // Three characters take 3 * 6 + 1 = 19 columns of blocks.
  EXPECT_EQ(line.width, 3 * 19);
  EXPECT_EQ(readGlyph(line, 3, 0), kC);
  EXPECT_EQ(readGlyph(line, 3, 1), kHyphen);
  EXPECT_EQ(readGlyph(line, 3, 2), kC);
}

TEST(Transliteration, TableHasTheGeneratedEntries) {
  size_t count = 0;
  const Transliteration* table = transliterationTable(&count);
  EXPECT_EQ(count, 349u);
  // Strictly ascending order also rules out duplicate code points.
  for (size_t i = 1; i < count; ++i) EXPECT_LT(table[i - 1].codePoint, table[i].codePoint);
  const std::pair<char32_t, std::string> samples[] = {
      {0x00C0, "A"},  {0x1EC5, "e"},  {0x0218, "S"},  {0x00DF, "ss"}, {0x0110, "D"}, {0x0111, "d"},
      {0x00C6, "AE"}, {0x0153, "oe"}, {0x00DE, "TH"}, {0x0141, "L"},  {0x00F8, "o"}, {0x1EF9, "y"},
      {0x00D7, ""},   {0x00F7, ""},   {0x0131, ""},   {0x0416, ""},   {0x00BF, ""},  {0x0250, ""},
  };
  for (const auto& [cp, letters] : samples) {
    const char* got = transliterate(cp);
    // A null result and an empty string count as equal, so the samples with "" accept either.
    EXPECT_EQ(got ? std::string(got) : std::string(), letters) << std::hex << cp;
  }
}

}  // namespace
}  // namespace kiln::text
