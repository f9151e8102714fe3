// One line of UTF-8 text as an 8-bit coverage bitmap, drawn either with a
// TrueType face (through the process-wide face and glyph caches) or with the
// built-in 5x7 pixel font.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fonts/font_entry.h"
#include "text/font_face.h"
#include "text/glyph_cache.h"
#include "text/word_shaping.h"

namespace kiln::text {

struct LineBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height, top row first; 0 empty, 255 full

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Room around a TrueType line: the pen starts 4 pixels in, and the bitmap has
// 4 pixels above the ascent and below the descent.
inline constexpr int kLineMargin = 4;

// The renderers lay a line out no wider than a limit: a line that would be
// wider comes back exactly `maxWidth` pixels wide, holding its first part
// (glyphs whose pen starts at or past the limit are not rasterized, and no
// more characters than the limit are shaped), so the cost of any text is
// bounded by the limit. A line within
// the limit is the same as without one.
inline constexpr int kUnlimitedLineWidth = INT_MAX;

// The line in the font of `entry` at pixel height `px` (ascent to descent),
// shaped (word_shaping.h), with letters the face lacks taken from the
// fallback faces (fallback_faces.h); a letter no face has is the chosen
// face's missing-glyph box, and the plugin names it once. Nothing when the
// entry's face is not loaded (or px is not positive).
std::optional<LineBitmap> renderLineTrueType(const FontEntry& entry, std::string_view text, int px,
                                             int maxWidth = kUnlimitedLineWidth);

// The same with explicit faces and glyph cache; `fallback` and `search` may
// be null.
std::optional<LineBitmap> renderLineWithFaces(const FontFace& face, const FontFace* fallback,
                                              std::string_view text, int px, GlyphCache& glyphs,
                                              int maxWidth = kUnlimitedLineWidth,
                                              FallbackSearch search = nullptr);

// The line in the pixel font: blocks of px / 10 pixels (1 below px 20), one
// glyph cell of 6 x 10 blocks per character. Never fails.
LineBitmap renderLinePixel(std::string_view text, int px, int maxWidth = kUnlimitedLineWidth);

// The pixel-font glyph drawn for a code point: ASCII directly, a few
// look-alikes (degree, micro, bullets, dashes, curly quotes), accented Latin
// letters as their base letter, anything else as '?'.
int pixelGlyphFor(char32_t cp);

}  // namespace kiln::text
