#include "wordpulse/lyric_shader.h"

#include <cstdio>

#include "kiln_wordpulse_shader_embedded.h"
#include "text/distance_field.h"
#include "text/pixel_font.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

std::string lyricFontTable() {
  std::string table = "\nconst int FONT[" +
                      std::to_string(kLyricCharsetSize * text::kPixelGlyphRows) + "] = int[](";
  for (int code = 0; code < kLyricCharsetSize; ++code) {
    const int glyph = text::pixelGlyphOf(kLyricCharset[code]);
    table += "\n    ";
    for (int row = 0; row < text::kPixelGlyphRows; ++row) {
      char value[8];
      std::snprintf(value, sizeof value, "0x%02X", text::kPixelFont[glyph][row]);
      table += value;
      // GLSL takes no comma before the closing bracket, so only the very last row of the last
      // character goes without.
      if (code + 1 < kLyricCharsetSize || row + 1 < text::kPixelGlyphRows) table += ", ";
    }
    table += "// ";
    table += kLyricCharset[code];
  }
  table += "\n);\n";
  return table;
}

// The word strip's distance band (text/distance_field.h), in texels.
std::string wordFieldConstants() {
  char text[160];
  // "%.1f" keeps a decimal point even for a whole number, so 4 prints as 4.0, a float literal.
  std::snprintf(text, sizeof text,
                "\nconst float FIELD_INSIDE = %.1f;\nconst float FIELD_OUTSIDE = %.1f;\n",
                static_cast<double>(text::kFieldInside), static_cast<double>(text::kFieldOutside));
  return text;
}

std::string_view lyricVertexSection() { return glsl::lyric_vertex_glsl; }

std::string_view lyricShaderSource() {
  // Joined once, on the first call; being static, it keeps the returned view valid.
  static const std::string text = std::string(glsl::lyric_helpers_glsl) + lyricFontTable() +
                                  wordFieldConstants() + glsl::lyric_main_glsl;
  return text;
}

}  // namespace kiln::wordpulse
