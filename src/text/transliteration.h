// Base letters for the accented Latin letters the pixel font has no glyph
// for (U+00C0..U+024F, U+1EA0..U+1EFF): 'A' for U+00C0, 'e' for U+1EC5.
#pragma once

#include <cstddef>

namespace kiln::text {

struct Transliteration {
  char32_t codePoint;
  char letter;
};

// The table, ascending by code point.
const Transliteration* transliterationTable(size_t* count);

// The base letter of `cp`, or 0 when the table has none.
char transliterate(char32_t cp);

}  // namespace kiln::text
