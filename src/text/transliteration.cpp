/*
 * Finds the replacement letters for a code point by binary search in a constant table whose rows
 * are compiled in from an include file.
 */
#include "text/transliteration.h"

#include <algorithm>
#include <iterator>

namespace kiln::text {

namespace {

// clang-format off
constexpr Transliteration kTable[] = {
#include "text/transliteration_table.inc"
};
// clang-format on

}  // namespace

const Transliteration* transliterationTable(size_t* count) {
  *count = std::size(kTable);
  return kTable;
}

const char* transliterate(char32_t cp) {
  // Needs rows in ascending code point order; one out of place could be missed.
  const auto it =
      std::lower_bound(std::begin(kTable), std::end(kTable), cp,
                       [](const Transliteration& t, char32_t c) { return t.codePoint < c; });
  return (it != std::end(kTable) && it->codePoint == cp) ? it->letters : nullptr;
}

}  // namespace kiln::text
