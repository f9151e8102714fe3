#include "wordpulse/word_strip.h"

namespace kiln::wordpulse {

std::array<float, 4> wordRect(int row, float width) {
  constexpr float stripHeight = static_cast<float>(kWordStripRowHeight * kWordStripRows);
  return {0.0f, static_cast<float>(kWordStripRowHeight * row) / stripHeight,
          width < 8.0f ? 1.0f / 256.0f : width / kWordStripWidth,
          static_cast<float>(kWordStripRowHeight * row + kWordStripRowHeight) / stripHeight};
}

void toRealFontText(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::string realFontText(const std::string& word) {
  std::string text = word;
  toRealFontText(text);
  return text;
}

}  // namespace kiln::wordpulse
