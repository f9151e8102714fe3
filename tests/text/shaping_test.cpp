// Words are shaped: joined Arabic drawn from the right, Indic and Thai glyph
// sequences as HarfBuzz gives them for the face, combining marks drawn as
// the precomposed letter, kerning, and mixed directions in visual order.
// The installed faces come from Debian's font packages (scripts/setup.sh);
// a test skips when its face is not installed.
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_catalogue.h"
#include "gl_support.h"
#include "text/fallback_faces.h"
#include "text/text_strip.h"
#include "text/utf8.h"
#include "text/word_shaping.h"

namespace kiln::text {
namespace {

const FontEntry* entryLabelled(const std::string& label) {
  for (const FontEntry& entry : fonts::fontCatalogue())
    if (entry.label == label) return &entry;
  return nullptr;
}

#define REQUIRE_ENTRY(var, label)               \
  const FontEntry* var = entryLabelled(label);  \
  if (var == nullptr || !faceFor(*var)->loaded) \
  GTEST_SKIP() << "no face " << label << " (scripts/setup.sh installs it)"

std::vector<int> glyphsOf(const ShapedLine& line) {
  std::vector<int> glyphs;
  for (const PlacedGlyph& g : line.glyphs) glyphs.push_back(g.glyph);
  return glyphs;
}

// HarfBuzz run directly on the font file, as its own tools would.
struct Reference {
  std::vector<int> glyphs;
  std::vector<int> advances;  // font units
};
Reference hbShape(const FontEntry& entry, const std::string& text) {
  hb_blob_t* blob = hb_blob_create_from_file(entry.path.c_str());
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(entry.faceIndex));
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_language(buffer, HB_LANGUAGE_INVALID);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  Reference out;
  for (unsigned i = 0; i < count; ++i) {
    out.glyphs.push_back(static_cast<int>(infos[i].codepoint));
    out.advances.push_back(positions[i].x_advance);
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

TEST(Shaping, IndicAndThaiWordsGiveHarfBuzzGlyphSequence) {
  struct Case {
    const char* face;
    const char* word;
  };
  const Case cases[] = {
      {"Noto Sans Devanagari Bold", "क्षत्रिय"},  // conjuncts and a reordered i matra
      {"Noto Sans Thai Bold", "ที่นั่น"},           // stacked marks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    REQUIRE_ENTRY(entry, c.face);
    const FontFace& face = *faceFor(*entry);
    const ShapedLine line = shapeLine(face, nullptr, c.word, 100);
    const Reference want = hbShape(*entry, c.word);
    EXPECT_EQ(glyphsOf(line), want.glyphs);
    // Shaped, not mapped letter by letter.
    std::vector<int> mapped;
    for (char32_t cp : decodeUtf8(c.word)) mapped.push_back(glyphIndexOf(face, cp));
    EXPECT_NE(glyphsOf(line), mapped);
    // The glyphs are placed by HarfBuzz's advances.
    float pen = 0.0f;
    for (size_t i = 0; i < line.glyphs.size() && i < want.advances.size(); ++i)
      pen += line.glyphs[i].scale * static_cast<float>(want.advances[i]);
    EXPECT_FLOAT_EQ(line.width, pen);
    // And the strip draws them.
    std::vector<uint8_t> row;
    EXPECT_GT(composeRow(*entry, c.word, 1024, 192, row), 40);
    EXPECT_GT(std::count_if(row.begin(), row.end(), [](uint8_t v) { return v > 127; }), 500);
  }
}

TEST(Shaping, CombiningMarksDrawAsThePrecomposedLetter) {
  const std::vector<std::string> faces = {fonts::fontCatalogue()[1].label, "DejaVu Sans Bold",
                                          "Noto Sans Bold"};
  for (const std::string& label : faces) {
    SCOPED_TRACE(label);
    REQUIRE_ENTRY(entry, label);
    std::vector<uint8_t> composed, decomposed;
    const int a = composeRow(*entry, "CAF\xC3\x89 caf\xC3\xA9", 1024, 192, composed);
    const int b = composeRow(*entry, "CAFE\xCC\x81 cafe\xCC\x81", 1024, 192, decomposed);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(composed, decomposed);
  }
}

TEST(Shaping, KerningPullsPairsTogether) {
  REQUIRE_ENTRY(entry, "DejaVu Sans Bold");
  const FontFace& face = *faceFor(*entry);
  const float pair = shapeLine(face, nullptr, "AV", 100).width;
  const float apart =
      shapeLine(face, nullptr, "A", 100).width + shapeLine(face, nullptr, "V", 100).width;
  EXPECT_LT(pair, apart - 2.0f);
}

TEST(Shaping, MixedDirectionsAreInVisualOrder) {
  struct Case {
    const char* text;
    std::vector<uint32_t> clusters;  // code point of each glyph, left to right
  };
  const Case cases[] = {
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", {3, 2, 1, 0}},  // שלום
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"
       "123",
       {4, 5, 6, 3, 2, 1, 0}},  // numbers read left to right
      {"abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", {0, 1, 2, 3, 7, 6, 5, 4}},  // a left-to-right line
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc!", {8, 5, 6, 7, 4, 3, 2, 1, 0}},
      {"12 abc", {0, 1, 2, 3, 4, 5}},
  };
  REQUIRE_ENTRY(entry, "DejaVu Sans Bold");
  const FontFace& face = *faceFor(*entry);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ShapedLine line = shapeLine(face, nullptr, c.text, 60);
    std::vector<uint32_t> clusters;
    for (const PlacedGlyph& g : line.glyphs) clusters.push_back(g.cluster);
    EXPECT_EQ(clusters, c.clusters);
    for (size_t i = 1; i < line.glyphs.size(); ++i)
      EXPECT_GT(line.glyphs[i].x, line.glyphs[i - 1].x);
  }
}

class GlShaping : public kiln::testing::GlTest {
 protected:
  void TearDown() override { strip.releaseStrip(); }
  TextStrip strip;
};

// Columns of the row's ink that the largest 8-connected stroke covers, and
// all columns with ink.
struct InkSpan {
  int strokeColumns = 0;
  int inkColumns = 0;
  int tallLeft = -1;  // leftmost column with ink above the x-height
  int left = -1, right = -1;
};
InkSpan inkSpan(const std::vector<uint8_t>& texels, int width, int height, int tallTop) {
  std::vector<int> label(texels.size(), -1);
  std::vector<std::vector<bool>> columns;
  InkSpan span;
  std::vector<size_t> stack;
  for (size_t start = 0; start < texels.size(); ++start) {
    if (texels[start] < 128 || label[start] >= 0) continue;
    const int id = static_cast<int>(columns.size());
    columns.emplace_back(width, false);
    stack.push_back(start);
    label[start] = id;
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
      columns[id][x] = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const size_t n = static_cast<size_t>(ny) * width + nx;
          if (texels[n] >= 128 && label[n] < 0) {
            label[n] = id;
            stack.push_back(n);
          }
        }
    }
  }
  for (const auto& c : columns)
    span.strokeColumns =
        std::max(span.strokeColumns, static_cast<int>(std::count(c.begin(), c.end(), true)));
  for (int x = 0; x < width; ++x) {
    bool ink = false, tall = false;
    for (int y = 0; y < height; ++y) {
      ink |= texels[static_cast<size_t>(y) * width + x] >= 128;
      tall |= y < tallTop && texels[static_cast<size_t>(y) * width + x] >= 128;
    }
    if (ink) {
      ++span.inkColumns;
      if (span.left < 0) span.left = x;
      span.right = x;
    }
    if (tall && span.tallLeft < 0) span.tallLeft = x;
  }
  return span;
}

TEST_F(GlShaping, AnArabicWordIsJoinedAndStartsAtTheRight) {
  if (fallbackFaceFor(U'\u0644') == nullptr)
    GTEST_SKIP() << "no installed face has Arabic (install fonts-noto-core)";
  // Lam, beh, noon in an embedded family: every letter from an installed
  // face, joined; lam (the first, with the tall stroke) at the right.
  const char* word = "\xD9\x84\xD8\xA8\xD9\x86";
  const int width = 512, rowHeight = 128;
  strip.ensureStrip(width, rowHeight, 1);
  ASSERT_GT(strip.drawRow(0, fonts::fontCatalogue()[1], word), 20.0f);
  std::vector<uint8_t> texels(static_cast<size_t>(width) * rowHeight);
  glBindTexture(GL_TEXTURE_2D, strip.texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Ink above the middle of the row is the lam's stroke.
  const InkSpan span = inkSpan(texels, width, rowHeight, rowHeight * 2 / 5);
  ASSERT_GT(span.inkColumns, 40);
  // One stroke runs under (nearly) the whole word: the letters join.
  EXPECT_GE(span.strokeColumns, span.inkColumns * 9 / 10);
  // The tall stroke is in the right third of the word.
  EXPECT_GT(span.tallLeft, span.left + (span.right - span.left) * 2 / 3);
}

}  // namespace
}  // namespace kiln::text
