/*
 * Cuts text into lines in one pass, and pads or trims a list of lines to a fixed length.
 */
#include "brand/brand_lines.h"

#include <algorithm>

namespace kiln::brand {

std::vector<std::string> splitBrandLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '|' || c == '\r') {
      lines.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it is emptied before the next line.
      current.clear();
      // "A\r\nB" gives two lines, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  lines.push_back(std::move(current));
  return lines;
}

void fitBrandLines(std::vector<std::string>& lines, int count) {
  lines.resize(static_cast<size_t>(std::max(count, 0)));
}

}  // namespace kiln::brand
