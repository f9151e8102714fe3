// A line of text as glyphs placed left to right: each code point is given a
// face (the chosen face, else a fallback face that has it), the text is split
// into runs of one face, one script and one direction, each run is shaped by
// HarfBuzz (joining, reordering, marks, ligatures, kerning) and the runs are
// placed in visual order. Only the order inside one line is resolved: its
// base direction is that of its first strong letter, numbers read left to
// right, and neutrals between two letters of one direction take it.
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/font_face.h"

namespace kiln::text {

// A face for a letter neither the chosen face nor the fallback face has
// (null: none).
using FallbackSearch = const FontFace* (*)(char32_t cp);

// The fallback face is drawn at this fraction of the pixel height.
inline constexpr float kFallbackScale = 0.92f;

struct PlacedGlyph {
  const FontFace* face = nullptr;
  float scale = 0.0f;    // pixels per font unit
  int glyph = 0;         // glyph index in `face`
  float x = 0.0f;        // origin, in pixels right of the line's start
  float y = 0.0f;        // origin, in pixels above the baseline
  uint32_t cluster = 0;  // the first code point (index into the text) it shows
};

struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;  // left to right
  float width = 0.0f;               // pen advance of the placed glyphs
  bool cut = false;                 // glyphs past the limit were left out
};

// Pixels per font unit that map the face's ascent-to-descent span onto `px`
// pixels; 0 when the face reports no span (a corrupt hhea table), which
// makes it unusable.
float spanScale(const FontFace& face, float px);

// The glyphs of `text` in `face` at pixel height `px` (ascent to descent),
// letters the face lacks taken from `fallback` and then `search` (either may
// be null) at kFallbackScale of the height. Glyphs whose pen would start at
// or past `limit` pixels are left out, and no more code points than `limit`
// are shaped, so the cost of any text is bounded. Nothing when the face is
// not loaded or px is not positive.
ShapedLine shapeLine(const FontFace& face, const FontFace* fallback, std::string_view text, int px,
                     float limit = static_cast<float>(INT_MAX), FallbackSearch search = nullptr);

}  // namespace kiln::text
