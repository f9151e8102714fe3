// The lyric fragment source as text: the glyph table against the pixel font,
// the parts the framework relies on, and the words it must never contain.
#include "wordpulse/lyric_shader.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "text/pixel_font.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {
namespace {

std::vector<int> parseFontTable(const std::string& source) {
  std::vector<int> values;
  const size_t begin = source.find("const int FONT[287] = int[](");
  if (begin == std::string::npos) return values;
  const size_t end = source.find(");", begin);
  std::string body = source.substr(begin, end - begin);
  body = std::regex_replace(body, std::regex("//[^\n]*"), "");
  const std::regex hex("0x([0-9A-F]{2})");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), hex); it != std::sregex_iterator();
       ++it)
    values.push_back(std::stoi((*it)[1].str(), nullptr, 16));
  return values;
}

TEST(LyricShader, FontTableHoldsTheCharsetGlyphsOfThePixelFont) {
  const std::vector<int> table = parseFontTable(std::string(lyricShaderSource()));
  ASSERT_EQ(table.size(), 287u);
  for (int code = 0; code < kLyricCharsetSize; ++code) {
    const int glyph = kLyricCharset[code] - 0x20;
    for (int row = 0; row < 7; ++row)
      EXPECT_EQ(table[code * 7 + row], text::kPixelFont[glyph][row])
          << "'" << kLyricCharset[code] << "' row " << row;
  }
  // Spot checks against the printed font: A, then '?'.
  EXPECT_EQ((std::vector<int>(table.begin(), table.begin() + 7)),
            (std::vector<int>{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}));
  EXPECT_EQ((std::vector<int>(table.end() - 7, table.end())),
            (std::vector<int>{0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}));
}

TEST(LyricShader, SourceShapeTheFrameworkReliesOn) {
  const std::string source(lyricShaderSource());
  // The framework applies its generic body shift only to a source that
  // names neither of these.
  EXPECT_EQ(source.find("bodyVel"), std::string::npos);
  EXPECT_EQ(source.find("inertia"), std::string::npos);
  // Exactly one main, spelled the way the assembly renames it.
  const size_t main = source.find("void main()");
  ASSERT_NE(main, std::string::npos);
  EXPECT_EQ(source.find("void main()", main + 1), std::string::npos);
  // Parts in order: helpers, glyph table, uniforms, glyph functions, main.
  const std::vector<std::string> order = {"// IMAG helpers",
                                          "#define SETUP",
                                          "flat in vec3 lyricColour;",
                                          "vec4 finish(",
                                          "const int FONT[",
                                          "uniform int textCodes[64];",
                                          "uniform int textLen;",
                                          "uniform int wordStart[16];",
                                          "uniform int wordLen[16];",
                                          "uniform int wordCount;",
                                          "uniform sampler2D wordTex;",
                                          "uniform vec4 wordUV[16];",
                                          "uniform float fontOn;",
                                          "uniform int logoWord[16];",
                                          "float charPix(",
                                          "float fatPix(",
                                          "float boldChar(",
                                          "void main()"};
  size_t at = 0;
  for (const std::string& part : order) {
    const size_t found = source.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " missing or out of order";
    at = found;
  }
}

}  // namespace
}  // namespace kiln::wordpulse
