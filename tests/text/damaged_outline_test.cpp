// Composite glyphs read the way the font format defines them, and outlines
// that would make the reader loop, recurse without end or leave the data:
// each face loads, every glyph's walk stays within the outline budget, a
// refused letter comes whole from the fallback face, and the face is named
// once in the log.
#include <gtest/gtest.h>

#include <string>

#include "damaged_fonts.h"
#include "fonts/font_catalogue.h"
#include "text/font_check.h"
#include "text/font_face.h"
#include "text/glyph_cache.h"
#include "text/line_render.h"

namespace kiln::text {
namespace {

using fonts::testing::DamagedOutline;

std::string antonBytes() {
  const FontEntry& anton = fonts::fontCatalogue()[1];
  return std::string(reinterpret_cast<const char*>(anton.data), anton.dataSize);
}

FontEntry entryOf(const std::string& label, const std::string& bytes) {
  FontEntry entry;
  entry.label = label;
  entry.data = reinterpret_cast<const unsigned char*>(bytes.data());
  entry.dataSize = bytes.size();
  return entry;
}

int litPixels(const std::optional<LineBitmap>& line) {
  int lit = 0;
  if (line)
    for (const uint8_t p : line->pixels) lit += p > 128;
  return lit;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The reader and the check take a composite record by record in every form:
// offsets and matched points (bytes and words), scale, x/y scale and 2x2. A
// matched-point component is drawn unmoved; its arguments are skipped, not
// read as the next record.
TEST(CompositeGlyphs, EveryRecordFormIsReadAsTheFormatDefines) {
  const std::string anton = antonBytes();
  for (const bool subset : {false, true}) {
    SCOPED_TRACE(subset ? "subset" : "whole");
    const std::string bytes = fonts::testing::everyComponentForm(anton, subset);
    FaceCache faces;
    const FontFace* face = faces.faceFor(entryOf("forms", bytes));
    ASSERT_TRUE(face->loaded);
    const int a = glyphIndexOf(*face, 'A'), b = glyphIndexOf(*face, 'B'),
              c = glyphIndexOf(*face, 'C');
    OutlineWork work;
    ASSERT_TRUE(glyphOutlineSafe(face->info, face->dataSize, a, &work));
    EXPECT_EQ(work.components, 7);
    EXPECT_EQ(work.depth, 1);

    const auto vertexCount = [&](int glyph) {
      stbtt_vertex* vertices = nullptr;
      const int n = stbtt_GetGlyphShape(&face->info, glyph, &vertices);
      stbtt_FreeShape(&face->info, vertices);
      return n;
    };
    // B is a component of records 1, 3, 5 and 7, C of 2, 4 and 6.
    EXPECT_EQ(vertexCount(a), 4 * vertexCount(b) + 3 * vertexCount(c));
    stbtt_vertex* vertices = nullptr;
    const int n = stbtt_GetGlyphShape(&face->info, a, &vertices);
    ASSERT_GT(n, 0);
    // The first vertex is B's first, moved by the byte offsets (10, 0).
    stbtt_vertex* plainB = nullptr;
    stbtt_GetGlyphShape(&face->info, b, &plainB);
    EXPECT_EQ(vertices[0].x, plainB[0].x + 10);
    EXPECT_EQ(vertices[0].y, plainB[0].y);
    stbtt_FreeShape(&face->info, plainB);
    stbtt_FreeShape(&face->info, vertices);
  }
}

TEST(DamagedOutlines, EachFaceDrawsWithinTheBudgetAndIsNamedOnce) {
  const std::string anton = antonBytes();
  const FontFace* fallback = faceFor(fallbackEntry());
  ASSERT_TRUE(fallback->loaded);
  for (const auto& damaged : fonts::testing::damagedCases()) {
    SCOPED_TRACE(damaged.name);
    const std::string bytes = fonts::testing::damagedFont(anton, damaged.kind);
    const std::string label = std::string("Damaged ") + damaged.name;
    FaceCache faces;
    GlyphCache glyphs;
    const FontFace* face = faces.faceFor(entryOf(label, bytes));
    ASSERT_TRUE(face->loaded);

    // Every glyph's walk, refused or not, stops within the budget.
    int refused = 0;
    for (int g = 0; g < face->info.numGlyphs; ++g) {
      OutlineWork work;
      refused += !glyphOutlineSafe(face->info, face->dataSize, g, &work);
      EXPECT_LE(work.depth, kMaxComponentDepth + 1) << g;
      EXPECT_LE(work.components, kMaxComponents) << g;
    }
    // Only the hidden cycles, read as the format defines, are sound fonts.
    const bool sound = damaged.kind == DamagedOutline::kMatchedPointSelfCycle ||
                       damaged.kind == DamagedOutline::kMatchedPointPastData;
    EXPECT_EQ(refused > 0, !sound) << refused;

    ::testing::internal::CaptureStderr();
    for (int draw = 0; draw < 3; ++draw) {
      EXPECT_GT(litPixels(renderLineWithFaces(*face, fallback, "AVATAR", 48, glyphs, 4096)), 300);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "\"" + label + "\""), sound ? 0u : 1u) << log;

    // A refused 'A' is drawn whole by the fallback face or not at all.
    if (!sound) {
      GlyphCache alone;
      EXPECT_EQ(litPixels(renderLineWithFaces(*face, nullptr, "A", 48, alone, 4096)), 0);
      EXPECT_GT(litPixels(renderLineWithFaces(*face, fallback, "A", 48, alone, 4096)), 100);
    }
  }
}

}  // namespace
}  // namespace kiln::text
