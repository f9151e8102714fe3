// Text to words: the split that feeds the pixel font, the word table, the
// logo flags and the real-font word list.
#include "wordpulse/word_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln::wordpulse {
namespace {

// Cuts the fixed-size array at textLen, so the expected lists need not spell out the unused zeros.
std::vector<int> codesOf(const WordLayout& l) {
  return std::vector<int>(l.textCodes.begin(), l.textCodes.begin() + l.textLen);
}
std::vector<int> firstN(const std::array<int32_t, kMaxWords>& a, int n) {
  return std::vector<int>(a.begin(), a.begin() + n);
}

// One input and the layout it must give. The three int lists hold one entry a word and must be
// equally long, as the size of wordStart is also the expected word count. Starts and lengths count
// codes, not bytes or letters of the text.
struct Case {
  const char* what;
  std::string text;
  LogoState logo;
  std::vector<std::string> words;  // real-font words
  std::vector<int> wordStart;
  std::vector<int> wordLen;
  std::vector<int> logoWord;
  std::vector<int> codes;  // empty: not checked
};

// In the cases below a logo step appears only when both flags are set; with the first alone the
// text is laid out as if there were no logo.
const LogoState kNoLogo{false, false};
const LogoState kLogoWithText{true, true};
const LogoState kLogoElsewhere{true, false};

TEST(WordLayout, SplitsTextIntoCodesWordsAndLogoFlags) {
  // Only the newline splits here. The carriage return takes a cell of its own, code 36, the same
  // one '#' gets below, so the first word is 3 long.
  const std::string cr = "AB\r\nC";
  // Letters have codes 0 to 25 whatever their case, so Hello reads 7 4 11 11 14; the digit 9 is
  // 35, and - ! . ? are 37 to 40. Separators take no code: "world" starts at 5, right after the
  // five letters of "Hello".
  const Case cases[] = {
      {"Hello world",
       "Hello world",
       kNoLogo,
       {"Hello", "world"},
       {0, 5},
       {5, 5},
       {0, 0},
       {7, 4, 11, 11, 14, 22, 14, 17, 11, 3}},
      {"slash and bar",
       "a/b|c",
       kNoLogo,
       {"a", "b", "c"},
       {0, 1, 2},
       {1, 1, 1},
       {0, 0, 0},
       {0, 1, 2}},
      {"runs of blanks",
       " a \t b\nc\n",
       kNoLogo,
       {"a", "b", "c"},
       {0, 1, 2},
       {1, 1, 1},
       {0, 0, 0},
       {0, 1, 2}},
      {"carriage return stays in its word",
       cr,
       kNoLogo,
       {"AB\r", "C"},
       {0, 3},
       {3, 1},
       {0, 0},
       {0, 1, 36, 2}},
      {"accented letters read as their Latin letters",
       "\xC3\x89T\xC3\x89",
       kNoLogo,
       {"\xC3\x89T\xC3\x89"},
       {0},
       {3},
       {0},
       {4, 19, 4}},
      {"one letter read as two",
       "Æß ÞŁ",
       kNoLogo,
       {"Æß", "ÞŁ"},
       {0, 4},
       {4, 3},
       {0, 0},
       {0, 4, 18, 18, 19, 7, 11}},
      {"another script: a blank cell a letter; a combining accent: none",
       "αe\xCC\x81 a\xE9",
       kNoLogo,
       {"αe\xCC\x81", "a\xE9"},
       {0, 2},
       {2, 2},
       {0, 0},
       {36, 4, 0, 36}},
      {"digits and punctuation",
       "9-!.? #",
       kNoLogo,
       {"9-!.?", "#"},
       {0, 5},
       {5, 1},
       {0, 0},
       {35, 37, 38, 39, 40, 36}},
      // An empty or blank text shows no word, never the default lyric.
      {"empty text has no word", "", kNoLogo, {}, {}, {}, {}, {}},
      {"only separators has no word", " /| ", kNoLogo, {}, {}, {}, {}, {}},
      {"token alone without logo has no word", "{LOGO}", kNoLogo, {}, {}, {}, {}, {}},
      {"two tokens without logo have no word", "{LOGO}/{logo}", kNoLogo, {}, {}, {}, {}, {}},
      {"token inside a word without logo", "X{LOGO}Y", kNoLogo, {"XY"}, {0}, {2}, {0}, {23, 24}},
      {"logo with text appends the token",
       "HELLO",
       kLogoWithText,
       {"HELLO", "{LOGO}"},
       {0, 5},
       {5, 6},
       {0, 1},
       {}},
      {"empty text with logo has no logo step either", "", kLogoWithText, {}, {}, {}, {}, {}},
      {"blank text with logo has no logo step either", " \t", kLogoWithText, {}, {}, {}, {}, {}},
      {"lower-case token is kept with a logo",
       "hi {logo}",
       kLogoWithText,
       {"hi", "{logo}"},
       {0, 2},
       {2, 6},
       {0, 1},
       {}},
      {"logo placed elsewhere leaves the text",
       "HELLO",
       kLogoElsewhere,
       {"HELLO"},
       {0},
       {5},
       {0},
       {}},
      {"logo elsewhere and only separators", " | ", kLogoElsewhere, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text goes in by pointer because an empty string and a null pointer mean different
    // things: the first has no words, the second is the default lyric.
    const WordLayout l = buildWordLayout(&c.text, c.logo);
    const int n = static_cast<int>(c.wordStart.size());
    EXPECT_EQ(l.words, c.words);
    EXPECT_EQ(l.wordCount, n);
    EXPECT_EQ(firstN(l.wordStart, n), c.wordStart);
    EXPECT_EQ(firstN(l.wordLen, n), c.wordLen);
    EXPECT_EQ(firstN(l.logoWord, n), c.logoWord);
    // The rows with a logo token leave the codes out and check the token only through its start,
    // length and flag.
    if (!c.codes.empty()) {
      EXPECT_EQ(codesOf(l), c.codes);
    }
    // Everything past the used entries stays zero.
    for (int i = l.textLen; i < kMaxCodes; ++i) EXPECT_EQ(l.textCodes[i], 0);
    for (int i = n; i < kMaxWords; ++i) {
      EXPECT_EQ(l.wordStart[i], 0);
      EXPECT_EQ(l.wordLen[i], 0);
      EXPECT_EQ(l.logoWord[i], 0);
    }
  }
}

TEST(WordLayout, MissingTextParameterIsTheDefaultLyric) {
  const WordLayout l = buildWordLayout(nullptr, kNoLogo);
  EXPECT_EQ(l.words, (std::vector<std::string>{"PLAYING", "GAMES", "WITH", "ME"}));
  // 7 + 5 + 4 + 2 letters; the spaces between the words are not counted.
  EXPECT_EQ(l.textLen, 18);
}

// The real-font list and the code table are cut by different limits: both stop at 16 words, but
// only the table stops at 64 codes.
TEST(WordLayout, WordAndCodeLimits) {
  {
    SCOPED_TRACE("twenty words keep the first sixteen");
    std::string text;
    // One-letter words from A to T, so the sixteenth is P with code 15, and a seventeenth would
    // have left code 16 behind it.
    for (int i = 0; i < 20; ++i) text += std::string(1, static_cast<char>('A' + i)) + " ";
    const WordLayout l = buildWordLayout(&text, kNoLogo);
    EXPECT_EQ(l.wordCount, 16);
    EXPECT_EQ(l.textLen, 16);
    // Stops the test here on a wrong size, since back() on an empty list is undefined.
    ASSERT_EQ(l.words.size(), 16u);
    EXPECT_EQ(l.words.back(), "P");
    EXPECT_EQ(l.textCodes[15], 15);
    EXPECT_EQ(l.textCodes[16], 0);
  }
  {
    SCOPED_TRACE("seventy letters are one word of 64 codes");
    const std::string text(70, 'K');
    const WordLayout l = buildWordLayout(&text, kNoLogo);
    EXPECT_EQ(l.wordCount, 1);
    EXPECT_EQ(l.textLen, 64);
    EXPECT_EQ(l.wordLen[0], 64);
    // The real-font word keeps all 70 letters; only its codes are cut.
    EXPECT_EQ(l.words, std::vector<std::string>{text});
  }
  {
    SCOPED_TRACE("the word read at the limit counts with the letters it got");
    // The first two words use 60 codes, which leaves 4 for the third: it counts as CDEF. KL and MN
    // get no code and so no entry in the word table.
    const std::string text = std::string(30, 'A') + " " + std::string(30, 'B') + " CDEFGHIJ KL MN";
    const WordLayout l = buildWordLayout(&text, kNoLogo);
    EXPECT_EQ(l.textLen, 64);
    EXPECT_EQ(l.wordCount, 3);
    EXPECT_EQ(firstN(l.wordStart, 3), (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(firstN(l.wordLen, 3), (std::vector<int>{30, 30, 4}));
    EXPECT_EQ(l.textCodes[63], 5);  // F
    EXPECT_EQ(l.words.size(), 5u);  // the real-font list is not cut by codes
  }
  {
    SCOPED_TRACE("64 codes ending the text exactly");
    // The slash takes no code, so the limit is reached just as the text ends; that must neither
    // drop the second word nor add an empty third.
    const std::string text = std::string(32, 'A') + "/" + std::string(32, 'B');
    const WordLayout l = buildWordLayout(&text, kNoLogo);
    EXPECT_EQ(l.textLen, 64);
    EXPECT_EQ(l.wordCount, 2);
  }
}

// Hostile input never breaks the invariants the shader relies on.
TEST(WordLayout, BadInputGivesAValidLayout) {
  std::string big;
  // 37 is odd, so each run of 256 steps passes through all 256 byte values once, in a fixed order
  // that repeats 400 times.
  for (int i = 0; i < 100 * 1024; ++i) big.push_back(static_cast<char>((i * 37 + 11) % 256));
  // The length is given because the text holds zero bytes; without it the string would end after
  // two characters.
  const std::string controls("\x01\x02\x00\x1B\x7F word \x00\x08", 13);
  // Bytes that never occur in UTF-8, a lead byte followed by a space, stray continuation bytes, an
  // encoded surrogate, and a logo token broken by a bad byte.
  const std::string invalidUtf8 = "\xFF\xFE\xC3 \x80\x80\xED\xA0\x80 {LO\xC0GO}";
  for (const std::string* text : std::vector<const std::string*>{&big, &controls, &invalidUtf8}) {
    for (const LogoState& logo : std::vector<LogoState>{kNoLogo, kLogoWithText}) {
      const WordLayout l = buildWordLayout(text, logo);
      ASSERT_GE(l.wordCount, 0);
      ASSERT_LE(l.wordCount, kMaxWords);
      ASSERT_GE(l.textLen, 0);
      ASSERT_LE(l.textLen, kMaxCodes);
      ASSERT_LE(l.words.size(), static_cast<size_t>(kMaxWords));
      // Checks the unused entries too: a code is an index into the charset, so none may lie
      // outside it.
      for (int i = 0; i < kMaxCodes; ++i) {
        ASSERT_GE(l.textCodes[i], 0);
        ASSERT_LT(l.textCodes[i], kLyricCharsetSize);
      }
      // Each counted word has at least one code and ends within the used ones, so walking its
      // letters never reads past textLen.
      for (int w = 0; w < l.wordCount; ++w) {
        ASSERT_GE(l.wordLen[w], 1);
        ASSERT_LE(l.wordStart[w] + l.wordLen[w], l.textLen);
      }
    }
  }
  // Control bytes are word bytes: "\x01\x02\x00\x1B\x7F", "word", "\x00\x08".
  const WordLayout l = buildWordLayout(&controls, kNoLogo);
  EXPECT_EQ(l.wordCount, 3);
  EXPECT_EQ(l.wordLen[0], 5);
  // Needs its length spelled out as well, since its first byte is zero.
  EXPECT_EQ(l.words[2], std::string("\x00\x08", 2));
}

}  // namespace
}  // namespace kiln::wordpulse
