// A font file as the text renderer sees it: the face is loaded, a line is
// shaped and rasterised from it (with the embedded fallback face for missing
// letters) and composed into a strip row (and its distance field); the same text is shaped in every
// embedded face with the file as their fallback; then every glyph of the
// face, up to a bound, is checked, read and rasterised on its own, so that
// outlines no text maps are reached too. Layout of an input: one byte for the pixel height, one for
// the face index, one for the row width, a short string for the text, then
// the font file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fonts/embedded_fonts.h"
#include "fonts/font_catalogue.h"
#include "fuzz_input.h"
#include "text/distance_field.h"
#include "text/font_check.h"
#include "text/font_face.h"
#include "text/glyph_cache.h"
#include "text/line_render.h"
#include "text/text_strip.h"
#include "text/word_shaping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiln::text;
  kiln::fuzz::FuzzInput in(data, size);
  const int px = 1 + in.byte();         // 1 .. 256 (rows use 52 and 157)
  const int faceIndex = in.byte() % 4;  // collections hold several faces
  const int width = 8 + 8 * in.byte();  // 8 .. 2048
  const std::string text(in.shortString());
  // The font data is the tail of the input, so a read past it is a read
  // past the fuzzer's buffer.
  const uint8_t* fontData = in.cursor();
  const size_t fontSize = in.remaining();

  FaceCache faces;
  kiln::fonts::FontEntry entry;
  entry.label = "fuzz";
  entry.data = fontData;
  entry.dataSize = fontSize;
  entry.faceIndex = faceIndex;
  if (fontSize == 0) return 0;
  const FontFace* face = faces.faceFor(entry);
  if (!face->loaded) return 0;

  GlyphCache glyphs;
  const FontFace* fallback = faceFor(fallbackEntry());
  const auto line = renderLineWithFaces(*face, fallback, text, px, glyphs, lineWidthLimit(width));
  if (line) {
    // As the word strip holds it: the composed row as a distance field.
    std::vector<uint8_t> row;
    const int used = composeLine(*line, width, px + 16, row);
    DistanceScratch scratch;
    coverageToDistance(row, width, px + 16, used, scratch);
  }

  // Arbitrary text in the embedded faces, letters they lack from the file:
  // every glyph comes from one of the two, and its place is a number.
  for (size_t i = 0; i < kiln::fonts::kEmbeddedFontCount; ++i) {
    const FontFace* embedded = faceFor(kiln::fonts::embeddedEntry(i));
    if (!embedded->loaded) continue;
    const ShapedLine shaped = shapeLine(*embedded, face, text, px, 4096.0f);
    for (const PlacedGlyph& g : shaped.glyphs) {
      if (g.face != embedded && g.face != face) std::abort();
      if (g.x != g.x || g.y != g.y) std::abort();
    }
  }

  // Every glyph the check passes is read within the outline budget: a
  // reader walking more than the check saw shows here (or as an ASan read).
  constexpr int kGlyphBound = 256;
  // The scale as the line renderer takes it: a face whose ascent is not
  // above its descent draws nothing (stbtt_ScaleForPixelHeight would divide
  // by zero and give infinite boxes).
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &lineGap);
  if (ascent - descent <= 0) return 0;
  const float scale = static_cast<float>(1 + px % 48) / static_cast<float>(ascent - descent);
  std::vector<uint8_t> pixels;
  for (int g = 0; g < face->info.numGlyphs && g < kGlyphBound; ++g) {
    if (!glyphOutlineSafe(face->info, face->dataSize, g)) continue;
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&face->info, g, &vertices);
    stbtt_FreeShape(&face->info, vertices);
    // stb_truetype makes at most three vertices a point and contour, and a
    // passed glyph has no more contours than points.
    if (count < 0 || static_cast<uint64_t>(count) > 3 * kMaxOutlinePoints) std::abort();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face->info, g, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w < 1 || h < 1 || w > 256 || h > 256) continue;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    stbtt_MakeGlyphBitmap(&face->info, pixels.data(), w, h, w, scale, scale, g);
  }
  return 0;
}
