// Letters for the Latin letters the pixel font has no glyph for (U+00C0..
// U+024F, U+1EA0..U+1EFF): "A" for U+00C0, "e" for U+1EC5, "AE" for U+00C6,
// "ss" for U+00DF; never more letters than the letter's UTF-8 bytes.
#pragma once

#include <cstddef>

namespace kiln::text {

struct Transliteration {
  char32_t codePoint;
  char letters[3];  // one or two ASCII letters
};

// The table, ascending by code point.
const Transliteration* transliterationTable(size_t* count);

// The letters of `cp`, or null when the table has none.
const char* transliterate(char32_t cp);

}  // namespace kiln::text
