// Words in upper case, lower case or as written by Unicode's full mapping.
#include "text/letter_case.h"

#include <gtest/gtest.h>

#include <string>

namespace kiln::text {
namespace {

TEST(LetterCase, UnicodeFullMappingTable) {
  struct Case {
    const char* what;
    std::string in;
    LetterCase letterCase;
    std::string want;
  };
  // Results can be longer than the input: "ß" becomes two letters, and the Armenian ligature
  // U+0587 becomes U+0535 U+0552. The byte E9 on its own is not valid UTF-8 and must come out
  // unchanged, with the letters around it still mapped.
  const Case cases[] = {
      {"accents", "café naïve", LetterCase::kUpper, "CAFÉ NAÏVE"},
      {"Danish", "ærø", LetterCase::kUpper, "ÆRØ"},
      {"sharp s", "straße", LetterCase::kUpper, "STRASSE"},
      {"a ligature", "ﬁne", LetterCase::kUpper, "FINE"},
      {"Cyrillic", "привет", LetterCase::kUpper, "ПРИВЕТ"},
      {"Armenian, with its ligature", "\u0562\u0561\u0580\u0587", LetterCase::kUpper,
       "\u0532\u0531\u0550\u0535\u0552"},
      {"Greek capitals have no accents", "άλφα ἀγάπη", LetterCase::kUpper, "ΑΛΦΑ ΑΓΑΠΗ"},
      {"a Greek accent typed as a mark", "α\u0301ρα", LetterCase::kUpper, "ΑΡΑ"},
      {"the diaeresis stays", "ΐ ϋ", LetterCase::kUpper, "Ϊ Ϋ"},
      {"Greek iota subscript", "ᾳ", LetterCase::kUpper, "ΑΙ"},
      {"a mark after Latin stays", "e\u0301", LetterCase::kUpper, "E\u0301"},
      {"no Turkish rule", "istanbul ılık", LetterCase::kUpper, "ISTANBUL ILIK"},
      {"scripts without case", "日本語 مرحبا", LetterCase::kUpper, "日本語 مرحبا"},
      {"not UTF-8 passes through", "caf\xE9!", LetterCase::kUpper, "CAF\xE9!"},
      {"final sigma", "ΟΔΟΣ ΣΑΣ", LetterCase::kLower, "οδο\u03C2 σα\u03C2"},
      {"a lone sigma is not final", "Σ", LetterCase::kLower, "σ"},
      {"sigma before a mark and a letter", "ΣΑ", LetterCase::kLower, "σα"},
      {"dotted capital I", "İ", LetterCase::kLower, "i\u0307"},
      {"lower Latin", "STRASSE Ærø", LetterCase::kLower, "strasse ærø"},
      {"as written", "Café ΣΑΣ", LetterCase::kAsWritten, "Café ΣΑΣ"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, each named by its
  // label.
  for (const Case& c : cases) EXPECT_EQ(withLetterCase(c.in, c.letterCase), c.want) << c.what;
}

TEST(LetterCase, SigmaIsFinalOnlyAtAWordsEnd) {
  // "ΟΔΟΣ" ends in a final sigma; "ΣΟΦΟΣ" starts with a medial one.
  EXPECT_EQ(withLetterCase("ΣΟΦΟΣ", LetterCase::kLower), "\u03C3οφο\u03C2");
  // A full stop is not a letter, so the sigma before it still ends the word.
  EXPECT_EQ(withLetterCase("ΟΔΟΣ.", LetterCase::kLower), "οδο\u03C2.");
  // Unicode's full mapping gives at most three code points for one. The return value says how many
  // were written, and only those may be read.
  char32_t out[3];
  ASSERT_EQ(upperCaseOf(U'ß', out), 2);
  EXPECT_EQ(out[0], U'S');
  ASSERT_EQ(lowerCaseOf(U'A', out), 1);
  EXPECT_EQ(out[0], U'a');
  // A character without case gives itself with a count of 1, not 0.
  ASSERT_EQ(upperCaseOf(U'1', out), 1);
  EXPECT_EQ(out[0], U'1');
}

TEST(LetterCase, ReusesTheOutputStorage) {
  std::string out;
  out.reserve(64);
  // Taken after reserve, which may move the storage. "STRASSE" needs 7 bytes of the 64, so the
  // pointer changes only if the call replaces the string's buffer instead of filling it.
  const char* data = out.data();
  applyLetterCase("straße", LetterCase::kUpper, out);
  EXPECT_EQ(out, "STRASSE");
  EXPECT_EQ(out.data(), data);
}

}  // namespace
}  // namespace kiln::text
