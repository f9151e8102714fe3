// Brand text as lines: the splitting rule shared by every text source.
#pragma once

#include <string>
#include <vector>

namespace kiln::brand {

// A line feed or '|' ends a line; a carriage return ends it too and swallows
// one line feed right after it; the end of the text ends the last line. So
// the empty text is one empty line, and "A|" is "A" and "".
std::vector<std::string> splitBrandLines(const std::string& text);

// Pads `lines` with empty lines or cuts it to exactly `count` lines (none for
// a count of 0 or less).
void fitBrandLines(std::vector<std::string>& lines, int count);

}  // namespace kiln::brand
