// Rasterized TrueType glyphs, shared by every face, size and instance of the
// process. A glyph is rendered at one of eight horizontal subpixel positions;
// the cache grows until its byte count passes a limit and is then emptied
// whole on the next miss.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "text/font_face.h"

namespace kiln::text {

struct GlyphBitmap {
  int x0 = 0;  // top-left corner relative to the pen on the baseline, y down
  int y0 = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height coverage, top row first
};

inline constexpr uint64_t kGlyphCacheFlushBytes = 0x3000000;  // 48 MiB
inline constexpr uint64_t kGlyphEntryOverhead = 104;          // counted per glyph
inline constexpr int kSubpixelSteps = 8;
inline constexpr int kMaxGlyphExtent = 4095;

// The subpixel position (0..7) for a pen fraction in [0, 1).
int subpixelStep(float fraction);

class GlyphCache {
 public:
  explicit GlyphCache(uint64_t flushAboveBytes = kGlyphCacheFlushBytes);
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // A copy of the glyph of `cp` in `face` at `scale`, with the pen `fraction`
  // of a pixel right of a whole pixel. Glyphs without outline or larger than
  // kMaxGlyphExtent come back empty (all zero, no pixels).
  GlyphBitmap lookup(const FontFace& face, float scale, char32_t cp, float fraction);
  // The same for glyph `glyph` of the face (as shaping gives it); an index
  // outside the face is empty.
  GlyphBitmap lookupGlyph(const FontFace& face, float scale, int glyph, float fraction);

  uint64_t byteCount() const;
  size_t entryCount() const;
  uint64_t rasterizedCount() const;  // glyphs rendered (misses) so far

 private:
  using Key = std::tuple<const FontFace*, float, int, int>;
  uint64_t flushAbove_;
  mutable std::mutex mutex_;
  std::map<Key, GlyphBitmap> glyphs_;
  uint64_t bytes_ = 0;
  uint64_t rasterized_ = 0;
};

GlyphCache& glyphCache();

}  // namespace kiln::text
