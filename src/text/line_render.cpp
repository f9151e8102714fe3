#include "text/line_render.h"

#include <algorithm>

#include "ffgl/plugin_log.h"
#include "text/fallback_faces.h"
#include "text/pixel_font.h"
#include "text/transliteration.h"
#include "text/utf8.h"

namespace kiln::text {

namespace {

struct FaceScale {
  const FontFace* face;
  float scale;
};

// Pixels per font unit that map the face's ascent-to-descent span onto `px`
// pixels; 0 when the face reports no span (a corrupt hhea table), which
// makes it unusable.
float spanScale(const FontFace& face, float px) {
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &lineGap);
  const int span = ascent - descent;
  return span > 0 ? px / static_cast<float>(span) : 0.0f;
}

// Whether a code point is meant to show ink (not a space, a control or a
// combining mark drawn with its letter).
bool drawsSomething(char32_t cp) {
  if (cp < 0x21 || (cp >= 0x7F && cp < 0xA1)) return false;
  if (cp >= 0x0300 && cp <= 0x036F) return false;
  if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF) return false;
  return true;
}

}  // namespace

std::optional<LineBitmap> renderLineWithFaces(const FontFace& face, const FontFace* fallback,
                                              std::string_view text, int px, GlyphCache& glyphs,
                                              int maxWidth, FallbackSearch search) {
  if (!face.loaded || px <= 0) return std::nullopt;
  const float scale = spanScale(face, static_cast<float>(px));
  if (scale <= 0.0f) return std::nullopt;
  const float fallbackScale =
      (fallback && fallback->loaded) ? spanScale(*fallback, kFallbackScale * px) : 0.0f;
  if (fallbackScale <= 0.0f) fallback = nullptr;

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &lineGap);
  const int baseline = static_cast<int>(ascent * scale) + kLineMargin;
  const int height = static_cast<int>((ascent - descent) * scale) + 2 * kLineMargin;

  const std::vector<char32_t> cps = decodeUtf8(text);
  const size_t n = cps.size();
  // Face and glyph of each character, found as the layout reaches it.
  std::vector<FaceScale> faces;
  std::vector<int> glyphIndex;
  const auto resolve = [&](size_t i) {
    while (faces.size() <= i) {
      const size_t k = faces.size();
      FaceScale fs{&face, scale};
      int glyph = glyphIndexOf(face, cps[k]);
      // A letter the face lacks (beyond ASCII) or whose outline is refused
      // comes from the fallback face.
      const bool refused = glyph != 0 && !glyphDrawable(face, glyph);
      const bool missing = (cps[k] >= 128 && glyph == 0) || refused;
      bool found = false;
      if (fallback && missing) {
        const int alt = glyphIndexOf(*fallback, cps[k]);
        if (alt != 0 && glyphDrawable(*fallback, alt)) {
          fs = FaceScale{fallback, fallbackScale};
          glyph = alt;
          found = true;
        }
      }
      if (search && missing && !found) {
        const FontFace* other = search(cps[k]);
        const float otherScale = other ? spanScale(*other, kFallbackScale * px) : 0.0f;
        if (otherScale > 0.0f) {
          fs = FaceScale{other, otherScale};
          glyph = glyphIndexOf(*other, cps[k]);
        } else if (drawsSomething(cps[k])) {
          std::string letter;
          appendUtf8(letter, cps[k]);
          kiln::log::say(kiln::log::Item::kLetterInNoFont, letter);
        }
      }
      faces.push_back(fs);
      glyphIndex.push_back(glyph);
    }
  };
  const auto advance = [&](size_t i) {
    if (i + 1 < n) resolve(i + 1);  // kerning pairs with the next character
    const FaceScale& fs = faces[i];
    int advanceWidth = 0, leftBearing = 0;
    stbtt_GetGlyphHMetrics(&fs.face->info, glyphIndex[i], &advanceWidth, &leftBearing);
    float a = fs.scale * static_cast<float>(advanceWidth);
    if (i + 1 < n && faces[i + 1].face == fs.face) {
      a += fs.scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&fs.face->info, glyphIndex[i],
                                                                   glyphIndex[i + 1]));
    }
    return a;
  };
  // Characters are laid out while their pen starts inside the limit.
  std::vector<float> advances;
  float total = static_cast<float>(kLineMargin);
  for (size_t i = 0; i < n && total < static_cast<float>(maxWidth); ++i) {
    resolve(i);
    advances.push_back(advance(i));
    total += advances.back();
  }
  const bool cut = advances.size() < n;

  LineBitmap line;
  const int natural = std::max(8, static_cast<int>(std::min(total, 2.0e9f)) + 2 * kLineMargin);
  line.width = std::max(1, cut ? maxWidth : std::min(natural, maxWidth));
  line.height = height;
  line.pixels.assign(static_cast<size_t>(line.width) * line.height, 0);

  float pen = static_cast<float>(kLineMargin);
  for (size_t i = 0; i < advances.size(); ++i) {
    const int p = static_cast<int>(pen);
    const GlyphBitmap glyph =
        glyphs.lookup(*faces[i].face, faces[i].scale, cps[i], pen - static_cast<float>(p));
    for (int r = 0; r < glyph.height; ++r) {
      const int y = baseline + glyph.y0 + r;
      if (y < 0 || y >= line.height) continue;
      for (int c = 0; c < glyph.width; ++c) {
        const int x = p + glyph.x0 + c;
        if (x < 0 || x >= line.width) continue;
        uint8_t& dst = line.pixels[static_cast<size_t>(y) * line.width + x];
        dst = std::max(dst, glyph.pixels[static_cast<size_t>(r) * glyph.width + c]);
      }
    }
    pen += advances[i];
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
  const int64_t natural = std::max<int64_t>(8, s * (6 * count + 1));
  line.width = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(natural, maxWidth)));
  line.pixels.assign(static_cast<size_t>(line.width) * line.height, 0);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t left = s + 6 * int64_t{s} * i;
    if (left >= line.width) break;  // this and every later character lie past the limit
    const int glyph = pixelGlyphFor(cps[i]);
    const int top = 2 * s;
    for (int r = 0; r < kPixelGlyphRows; ++r) {
      for (int k = 0; k < kPixelGlyphColumns; ++k) {
        if (!pixelSet(glyph, r, k)) continue;
        for (int y = top + r * s; y < std::min(top + (r + 1) * s, line.height); ++y) {
          const int x0 = static_cast<int>(left) + k * s;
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
