// Where the real-font words live in the word strip: one row per word, and
// the texture rectangle the lyric shader reads for each. Pure CPU.
#pragma once

#include <array>
#include <string>

#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

inline constexpr int kWordStripWidth = 2048;
inline constexpr int kWordStripRowHeight = 192;
inline constexpr int kWordStripRows = kMaxWords;  // 2048 x 3072 texels in all

// Texture rectangle (left, top, right, bottom) of row `row` holding a word
// `width` pixels wide; a row narrower than 8 pixels (nothing drawn) gets the
// right edge 1/256 so the shader's box stays tiny and blank.
std::array<float, 4> wordRect(int row, float width);

// The word as the real font gets it: ASCII a-z upper-cased, every other byte
// (UTF-8 sequences of accented letters among them) unchanged.
std::string realFontText(const std::string& word);
// The same, in place.
void toRealFontText(std::string& text);

}  // namespace kiln::wordpulse
