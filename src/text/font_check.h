// Checks that keep stb_truetype inside the font data. stb_truetype trusts
// every count and offset it reads; a parsed face is checked here before use,
// and glyph outlines are checked before they are rasterized.
#pragma once

#include <stb/stb_truetype.h>

#include <cstddef>
#include <cstdint>

namespace kiln::text {

// Before stbtt_InitFont on the face whose table directory starts at
// `fontStart` (the directory itself already checked): true when the bytes the
// initialisation reads lie inside their tables: the cmap header and its
// encoding records, head up to the glyph-location format and maxp's glyph
// count. A CFF table is read through a buffer bounded by its own length.
bool initTablesSafe(const unsigned char* data, size_t size, uint32_t fontStart);

// After stbtt_InitFont on `size` bytes: true when the tables stb_truetype
// indexes (maxp, head, hhea, hmtx, loca, glyf, the chosen cmap subtable) lie
// inside the data with the counts they claim. Kerning tables that do not
// are switched off in `info` (the face then draws without kerning).
bool faceTablesSafe(stbtt_fontinfo& info, size_t size);

// The most a glyph outline may take: nesting of composite glyphs, component
// records visited in all, and points of the simple outlines drawn. Real
// fonts stay far below: the embedded families need a depth of 3, 4 components
// and 217 points; DejaVu Sans a depth of 4, 10 components and 852 points.
// A composite that contains itself, or fans out into millions of outlines,
// reaches a limit after a bounded walk.
inline constexpr int kMaxComponentDepth = 8;
inline constexpr int kMaxComponents = 64;
inline constexpr uint64_t kMaxOutlinePoints = 20000;

// The work of one glyph's walk, for callers that want to see it. Depth and
// components never pass their limits; points are counted before an outline
// is walked, so the count of a refused glyph may pass its limit by the one
// outline that was then left unwalked.
struct OutlineWork {
  int depth = 0;        // deepest nesting walked (0: the glyph itself)
  int components = 0;   // component records read
  uint64_t points = 0;  // points of the simple outlines met
};

// True when glyph `glyph` of a checked face can be measured and rasterized
// without reading outside the data and within the limits above. The check
// walks the records stb_truetype's reader walks (composite components
// included) and stops at the first limit, so a refused glyph costs at most
// the budget. CFF faces are read through stb_truetype's bounded buffers and
// always pass. `work`, when given, receives what the walk counted.
bool glyphOutlineSafe(const stbtt_fontinfo& info, size_t size, int glyph,
                      OutlineWork* work = nullptr);

}  // namespace kiln::text
