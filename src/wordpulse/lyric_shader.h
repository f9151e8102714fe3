// The lyric effect's fragment source: helpers, the glyph table of the lyric
// charset (generated from the built-in pixel font), the word uniforms, the
// glyph functions and main.
#pragma once

#include <string>
#include <string_view>

namespace kiln::wordpulse {

// "const int FONT[287] = ..." : for each charset character in order, its
// seven pixel-font rows, top first.
std::string lyricFontTable();

// The whole fragment source handed to registerEffect. Valid for the life of
// the process.
std::string_view lyricShaderSource();
// The section of the main program's vertex stage (FXBase::setVertexSection).
std::string_view lyricVertexSection();

}  // namespace kiln::wordpulse
