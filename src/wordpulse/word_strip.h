// Where the real-font words live in the word strip: one row per word, and
// the texture rectangle the lyric shader reads for each. Pure CPU.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/letter_case.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

inline constexpr int kWordStripWidth = 2048;
inline constexpr int kWordStripRowHeight = 192;
inline constexpr int kWordStripRows = kMaxWords;  // 2048 x 3072 texels in all

// Texture rectangle (left, top, right, bottom) of row `row` holding a word
// `width` pixels wide; a row narrower than 8 pixels (nothing drawn) gets the
// right edge 1/256 so the shader's box stays tiny and blank.
std::array<float, 4> wordRect(int row, float width);

// The word as the real font gets it: in the chosen letter case ("Upper" is
// the look: every letter with case in capitals).
std::string realFontText(std::string_view word,
                         kiln::text::LetterCase letterCase = kiln::text::LetterCase::kUpper);
// The same into `out`, whose storage is kept.
void realFontTextInto(std::string_view word, kiln::text::LetterCase letterCase, std::string& out);

}  // namespace kiln::wordpulse
