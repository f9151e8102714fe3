// The built-in 5x7 pixel font: 96 glyphs of seven row bytes, top row first.
// In a row byte bit 4 is the leftmost column and bit 0 the rightmost. Glyph n
// is the character n + 32 for n = 0..94 (space to '~'); glyph 95 is the
// degree sign. The lyric shader embeds the rows of its charset from here.
#pragma once

#include <cstdint>

namespace kiln::text {

inline constexpr int kPixelGlyphCount = 96;
inline constexpr int kPixelGlyphRows = 7;
inline constexpr int kPixelGlyphColumns = 5;
inline constexpr int kPixelDegreeGlyph = 95;

extern const uint8_t kPixelFont[kPixelGlyphCount][kPixelGlyphRows];

// Glyph index of a printable ASCII character (0x20..0x7E).
constexpr int pixelGlyphOf(char c) { return static_cast<unsigned char>(c) - 0x20; }

// Whether column `col` (0 = left) of row `row` (0 = top) of glyph `glyph` is set.
inline bool pixelSet(int glyph, int row, int col) {
  return (kPixelFont[glyph][row] >> (kPixelGlyphColumns - 1 - col)) & 1;
}

}  // namespace kiln::text
