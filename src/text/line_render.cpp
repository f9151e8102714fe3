/*
 * Lays out one line of text and paints it into an 8-bit bitmap. The TrueType path takes placed
 * glyphs from shapeLine, fetches each one's bitmap from the glyph cache and merges it into the
 * line. The pixel-font path maps each character to a built-in glyph and fills square blocks. Both
 * settle the bitmap size first, capped by maxWidth, and clip while painting, so a glyph that
 * reaches over an edge loses the part outside.
 */
#include "text/line_render.h"

#include <algorithm>
#include <cmath>

#include "ffgl/plugin_log.h"
#include "text/fallback_faces.h"
#include "text/pixel_font.h"
#include "text/transliteration.h"
#include "text/utf8.h"

namespace kiln::text {

std::optional<LineBitmap> renderLineWithFaces(const FontFace& face, const FontFace* fallback,
                                              std::string_view text, int px, GlyphCache& glyphs,
                                              int maxWidth, FallbackSearch search) {
  if (!face.loaded || px <= 0) return std::nullopt;
  const float scale = spanScale(face, static_cast<float>(px));
  if (scale <= 0.0f) return std::nullopt;

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &lineGap);
  // stb_truetype gives descent as a negative number for depth below the baseline, so it is
  // subtracted for the height. Ascent 800, descent -200 and scale 0.03125 give baseline 25 + 4 =
  // 29 and height 31 + 8 = 39.
  const int baseline = static_cast<int>(ascent * scale) + kLineMargin;
  const int height = static_cast<int>((ascent - descent) * scale) + 2 * kLineMargin;

  // Glyphs are placed while their pen starts inside the limit.
  const ShapedLine shaped =
      shapeLine(face, fallback, text, px, static_cast<float>(maxWidth) - kLineMargin, search);
  const float total = static_cast<float>(kLineMargin) + shaped.width;

  LineBitmap line;
  // The cap at 2.0e9 keeps the float within int range, where the cast is defined, and leaves room
  // for the margins.
  const int natural = std::max(8, static_cast<int>(std::min(total, 2.0e9f)) + 2 * kLineMargin);
  // A cut line gets the full limit even if its last glyph ends short of it; the outer max keeps
  // one column for a limit of zero or less.
  line.width = std::max(1, shaped.cut ? maxWidth : std::min(natural, maxWidth));
  line.height = height;
  line.pixels.assign(static_cast<size_t>(line.width) * line.height, 0);

  for (const PlacedGlyph& placed : shaped.glyphs) {
    const float x = static_cast<float>(kLineMargin) + placed.x;
    // Written as negated comparisons so that NaN is skipped too; the casts below need finite
    // values within int range.
    if (!(x > -1.0e9f && x < 1.0e9f) || !(placed.y > -1.0e9f && placed.y < 1.0e9f)) continue;
    // Floor, not truncation, keeps the fraction in [0, 1): x = -0.25 gives p = -1 and fraction
    // 0.75.
    const int p = static_cast<int>(std::floor(x));
    const GlyphBitmap glyph =
        glyphs.lookupGlyph(*placed.face, placed.scale, placed.glyph, x - static_cast<float>(p));
    // placed.y counts upwards while bitmap rows count downwards, so it is subtracted.
    const int top = baseline - static_cast<int>(std::lround(placed.y)) + glyph.y0;
    for (int r = 0; r < glyph.height; ++r) {
      const int y = top + r;
      if (y < 0 || y >= line.height) continue;
      for (int c = 0; c < glyph.width; ++c) {
        const int64_t xx = int64_t{p} + glyph.x0 + c;
        if (xx < 0 || xx >= line.width) continue;
        uint8_t& dst = line.pixels[static_cast<size_t>(y) * line.width + static_cast<size_t>(xx)];
        // The larger coverage wins, so overlapping glyphs neither erase each other nor overflow a
        // byte.
        dst = std::max(dst, glyph.pixels[static_cast<size_t>(r) * glyph.width + c]);
      }
    }
  }
  return line;
}

std::optional<LineBitmap> renderLineTrueType(const FontEntry& entry, std::string_view text, int px,
                                             int maxWidth) {
  const FontFace* face = faceFor(entry);
  if (!face->loaded) return std::nullopt;
  const FontFace* fallback = faceFor(fallbackEntry());
  return renderLineWithFaces(*face, fallback, text, px, glyphCache(), maxWidth, &fallbackFaceFor);
}

int pixelGlyphFor(char32_t cp) {
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<int>(cp) - 0x20;
  switch (cp) {
    case 0x00B0:
    case 0x00BA:
      return kPixelDegreeGlyph;
    case 0x00B5:
    case 0x03BC:
      return pixelGlyphOf('u');
    case 0x00B7:
    case 0x2022:
      return pixelGlyphOf('.');
    case 0x2013:
    case 0x2014:
      return pixelGlyphOf('-');
    case 0x2018:
    case 0x2019:
      return pixelGlyphOf('\'');
    case 0x201C:
    case 0x201D:
      return pixelGlyphOf('"');
    default:
      break;
  }
  // A line draws one glyph a letter: the first of the letters it reads as.
  if (const char* letters = transliterate(cp)) return pixelGlyphOf(letters[0]);
  return pixelGlyphOf('?');
}

LineBitmap renderLinePixel(std::string_view text, int px, int maxWidth) {
  const std::vector<char32_t> cps = decodeUtf8(text);
  const int64_t count = static_cast<int64_t>(cps.size());
  const int s = px >= 20 ? px / 10 : 1;
  LineBitmap line;
  line.height = 10 * s;
  // One block of left margin plus six per character: three characters at s = 2 take 2 * 19 = 38
  // pixels, with cells starting at 2, 14 and 26.
  const int64_t natural = std::max<int64_t>(8, s * (6 * count + 1));
  line.width = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(natural, maxWidth)));
  line.pixels.assign(static_cast<size_t>(line.width) * line.height, 0);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t left = s + 6 * int64_t{s} * i;
    if (left >= line.width) break;  // this and every later character lie past the limit
    const int glyph = pixelGlyphFor(cps[i]);
    // Two empty blocks above and one below the seven glyph rows make up the ten of the line
    // height.
    const int top = 2 * s;
    for (int r = 0; r < kPixelGlyphRows; ++r) {
      for (int k = 0; k < kPixelGlyphColumns; ++k) {
        if (!pixelSet(glyph, r, k)) continue;
        for (int y = top + r * s; y < std::min(top + (r + 1) * s, line.height); ++y) {
          const int x0 = static_cast<int>(left) + k * s;
          // Clips the character that straddles the limit, which is therefore drawn in part.
          const int x1 = std::min(x0 + s, line.width);
          if (x0 < x1)
            std::fill_n(&line.pixels[static_cast<size_t>(y) * line.width + x0], x1 - x0, 255);
        }
      }
    }
  }
  return line;
}

}  // namespace kiln::text
