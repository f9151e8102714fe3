/*
 * Converts UTF-8 text to upper or lower case through the tables included from case_table.inc.
 * applyLetterCase decodes one code point at a time, maps it to one or more others and appends
 * those as UTF-8. Two flags carried along the string settle the cases where neighbours matter:
 * afterCased for a sigma that ends a word, afterGreek for accents typed as separate marks.
 */
#include "text/letter_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/utf8.h"

namespace kiln::text {

namespace {

struct CaseEntry {
  char32_t codePoint;
  uint16_t at;     // first code point of the mapping in kCasePool
  uint8_t length;  // 1 to 3
};

// Both ends belong to the range.
struct CaseRange {
  char32_t first, last;
};

#include "case_table.inc"

template <size_t N>
const CaseEntry* findEntry(const CaseEntry (&table)[N], char32_t cp) {
  // A binary search, so the table must be sorted by codePoint. lower_bound gives the first entry
  // not below cp, which may be a later code point, hence the equality test.
  const auto* end = table + N;
  const auto* it = std::lower_bound(table, end, cp,
                                    [](const CaseEntry& e, char32_t c) { return e.codePoint < c; });
  return it != end && it->codePoint == cp ? it : nullptr;
}

template <size_t N>
bool inRanges(const CaseRange (&ranges)[N], char32_t cp) {
  const auto* end = ranges + N;
  // Finds the first range that starts beyond cp, so the one before it is the sole candidate; the
  // ranges must be sorted and must not overlap. With 10-20 and 30-40, cp 25 is tested against 20
  // and fails.
  const auto* it =
      std::upper_bound(ranges, end, cp, [](char32_t c, const CaseRange& r) { return c < r.first; });
  return it != ranges && cp <= (it - 1)->last;
}

template <size_t N>
int mapped(const CaseEntry (&table)[N], char32_t cp, char32_t out[3]) {
  const CaseEntry* e = findEntry(table, cp);
  if (e == nullptr) {
    out[0] = cp;
    return 1;
  }
  for (int k = 0; k < e->length; ++k) out[k] = kCasePool[e->at + k];
  return e->length;
}

bool isCased(char32_t cp) { return inRanges(kCasedRanges, cp); }
bool isCaseIgnorable(char32_t cp) { return inRanges(kCaseIgnorableRanges, cp); }
bool isGreek(char32_t cp) { return inRanges(kGreekRanges, cp); }
bool isGreekAccent(char32_t cp) {
  return std::find(std::begin(kGreekDroppedMarks), std::end(kGreekDroppedMarks), cp) !=
         std::end(kGreekDroppedMarks);
}

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

// Whether a cased letter follows `at` in `s`, past case-ignorable ones.
bool casedFollows(std::string_view s, size_t at) {
  while (at < s.size()) {
    size_t length = 0;
    const char32_t cp = decodeUtf8At(s, at, &length);
    if (length == 0) return false;
    if (!isCaseIgnorable(cp)) return isCased(cp);
    at += length;
  }
  return false;
}

}  // namespace

int upperCaseOf(char32_t cp, char32_t out[3]) { return mapped(kUpperTable, cp, out); }
int lowerCaseOf(char32_t cp, char32_t out[3]) { return mapped(kLowerTable, cp, out); }

void applyLetterCase(std::string_view in, LetterCase letterCase, std::string& out) {
  out.clear();
  if (letterCase == LetterCase::kAsWritten) {
    out.append(in);
    return;
  }
  bool afterCased = false;  // the last letter that is not case-ignorable is cased
  bool afterGreek = false;  // the last letter that is no mark is Greek
  size_t at = 0;
  while (at < in.size()) {
    size_t length = 0;
    const char32_t cp = decodeUtf8At(in, at, &length);
    if (length == 0) {
      // Steps one byte and resets both flags, so a bad byte separates words and decoding resumes
      // right after it.
      out += in[at++];  // not UTF-8: as it is
      afterCased = afterGreek = false;
      continue;
    }
    char32_t to[3];
    int count = 0;
    if (letterCase == LetterCase::kUpper) {
      if (afterGreek && isGreekAccent(cp)) {
        // The flags stay as they are, so a second accent on the same letter is dropped as well.
        at += length;  // a Greek capital's accent typed as a mark
        continue;
      }
      count = upperCaseOf(cp, to);
    } else if (cp == kCapitalSigma && afterCased && !casedFollows(in, at + length)) {
      // Reached for the last letter of ΟΔΟΣ. A lone Σ has no cased letter before it and goes
      // through the table instead.
      to[0] = kFinalSigma;
      count = 1;
    } else {
      count = lowerCaseOf(cp, to);
    }
    for (int k = 0; k < count; ++k) appendUtf8(out, to[k]);
    // Judged from the input code point, not its mapping. Ignorable ones leave the flags alone, so
    // a letter before them still counts.
    if (!isCaseIgnorable(cp)) afterCased = isCased(cp);
    if (!isGreekAccent(cp) && !isCaseIgnorable(cp)) afterGreek = isGreek(cp);
    at += length;
  }
}

std::string withLetterCase(std::string_view in, LetterCase letterCase) {
  std::string out;
  applyLetterCase(in, letterCase, out);
  return out;
}

}  // namespace kiln::text
