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

// True when glyph `glyph` of a checked face can be measured and rasterized
// without reading outside the data: its outline, and each component of a
// composite glyph (to a nesting depth of 8, so a glyph that contains itself
// is refused). CFF faces are read through stb_truetype's bounded buffers and
// always pass.
bool glyphOutlineSafe(const stbtt_fontinfo& info, size_t size, int glyph);

}  // namespace kiln::text
