/*
 * Maps a word's strip row and pixel width to normalised texture coordinates, and passes letter
 * casing on to the text library.
 */
#include "wordpulse/word_strip.h"

namespace kiln::wordpulse {

std::array<float, 4> wordRect(int row, float width) {
  constexpr float stripHeight = static_cast<float>(kWordStripRowHeight * kWordStripRows);
  // Row 1 at width 512 gives {0, 0.0625, 0.25, 0.125}: 512/2048 across, 192/3072 to 384/3072 down.
  return {0.0f, static_cast<float>(kWordStripRowHeight * row) / stripHeight,
          width < 8.0f ? 1.0f / 256.0f : width / kWordStripWidth,
          static_cast<float>(kWordStripRowHeight * row + kWordStripRowHeight) / stripHeight};
}

void realFontTextInto(std::string_view word, kiln::text::LetterCase letterCase, std::string& out) {
  kiln::text::applyLetterCase(word, letterCase, out);
}

std::string realFontText(std::string_view word, kiln::text::LetterCase letterCase) {
  return kiln::text::withLetterCase(word, letterCase);
}

}  // namespace kiln::wordpulse
