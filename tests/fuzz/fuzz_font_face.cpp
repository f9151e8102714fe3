// A font file as the text renderer sees it: the face is loaded, a line is
// rasterised from it (with the embedded fallback face for missing letters)
// and composed into a strip row. Layout of an input: one byte for the pixel
// height, one for the face index, one for the row width, a short string for
// the text, then the font file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "text/font_face.h"
#include "text/glyph_cache.h"
#include "text/line_render.h"
#include "text/text_strip.h"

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
  if (!line) return 0;
  std::vector<uint8_t> row;
  composeLine(*line, width, px + 16, row);
  return 0;
}
