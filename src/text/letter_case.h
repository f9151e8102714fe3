// Letters in upper case, lower case or as written, by Unicode's full case
// mapping (the tables are generated at build time from the Unicode
// Character Database: tools/gen_case_table.py). Pure CPU work.
#pragma once

#include <string>
#include <string_view>

namespace kiln::text {

// The entries of "Letter_Case", in order.
enum class LetterCase { kUpper = 0, kAsWritten = 1, kLower = 2 };

// `in` (UTF-8) in `letterCase` into `out`, which is cleared first and keeps
// its storage (a word of a steady frame allocates nothing). Scripts without
// case stay as they are; bytes that are not UTF-8 pass through unchanged.
// Upper case is Unicode's full mapping (ß becomes SS, ﬁ becomes FI), with
// Greek capitals bare of accents (the diaeresis kept); lower case turns a
// final sigma into ς. No language's special rules apply (i becomes I, not
// a dotted capital).
void applyLetterCase(std::string_view in, LetterCase letterCase, std::string& out);

// The same, as a new string.
std::string withLetterCase(std::string_view in, LetterCase letterCase);

// One code point's full mapping; returns how many code points it wrote
// (1 to 3) into `out`, and `cp` itself when it has no mapping.
int upperCaseOf(char32_t cp, char32_t out[3]);
int lowerCaseOf(char32_t cp, char32_t out[3]);

}  // namespace kiln::text
