// A whole lyric as steps and pages: lines as phrases, empty lines as pauses,
// long words in pieces, the caps, and the tables of texts that fit one page.
#include "wordpulse/lyric_pages.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kiln::wordpulse {
namespace {

const LogoState kNoLogo{false, false};
const LogoState kLogoWithText{true, true};
const LogoState kLogoElsewhere{true, false};

// What each step shows: the word's bytes, "<pause>" or "<logo>".
std::vector<std::string> stepTexts(const Lyric& l) {
  std::vector<std::string> out;
  for (const LyricStep& s : l.steps) {
    if (s.kind == StepKind::kPause) {
      out.push_back("<pause>");
    } else if (s.kind == StepKind::kLogo) {
      out.push_back("<logo>");
    } else {
      out.push_back(l.text.substr(s.begin, s.length));
    }
  }
  return out;
}

std::vector<std::pair<int, int>> pagesOf(const Lyric& l) {
  std::vector<std::pair<int, int>> out;
  for (const LyricPage& p : l.pages) out.emplace_back(p.first, p.count);
  return out;
}

Lyric lyricOf(const std::string& text, LogoState logo = kNoLogo) { return buildLyric(&text, logo); }

// `before`, the word in pieces of kLongWordPiece bytes, then `after`.
std::vector<std::string> piecesBetween(const std::string& before, const std::string& word,
                                       const std::string& after) {
  std::vector<std::string> steps{before};
  for (size_t at = 0; at < word.size(); at += kLongWordPiece)
    steps.push_back(word.substr(at, kLongWordPiece));
  steps.push_back(after);
  return steps;
}

TEST(LyricPages, LinesWordsPausesAndPieces) {
  const std::string hundred = std::string(60, 'a') + std::string(40, 'b');
  struct Case {
    const char* what;
    std::string text;
    LogoState logo;
    std::vector<std::string> steps;
    std::vector<std::pair<int, int>> pages;  // (first step, count)
  };
  const Case cases[] = {
      {"one line", "Hello big world", kNoLogo, {"Hello", "big", "world"}, {{0, 3}}},
      {"LF, CR LF and CR each end a line",
       "a b\nc\r\nd\re",
       kNoLogo,
       {"a", "b", "c", "d", "e"},
       {{0, 2}, {2, 1}, {3, 1}, {4, 1}}},
      {"an empty line is one pause; a last line break adds none",
       "a\n\nb\n \t\nc\n",
       kNoLogo,
       {"a", "<pause>", "b", "<pause>", "c"},
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"a leading empty line pauses too", "\r\nx", kNoLogo, {"<pause>", "x"}, {{0, 1}, {1, 1}}},
      {"a word of 100 letters in pieces of 11 (a page holds 64 codes)",
       "go " + hundred + " on",
       kNoLogo,
       piecesBetween("go", hundred, "on"),
       {{0, 6}, {6, 6}}},
      {"a word of 64 letters stays whole",
       "go " + std::string(64, 'z') + " on",
       kNoLogo,
       {"go", std::string(64, 'z'), "on"},
       {{0, 1}, {1, 1}, {2, 1}}},
      {"seventeen words: a new page at 16",
       "a b c d e f g h i j k l m n o p q",
       kNoLogo,
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"},
       {{0, 16}, {16, 1}}},
      {"a page holds at most 64 codes",
       std::string(40, 'x') + " " + std::string(30, 'y'),
       kNoLogo,
       {std::string(40, 'x'), std::string(30, 'y')},
       {{0, 1}, {1, 1}}},
      {"the logo token is a step, With Text adds one after the last word",
       "a {logo} b\nc\n",
       kLogoWithText,
       {"a", "<logo>", "b", "c"},
       {{0, 3}, {3, 1}}},
      {"With Text: the token goes after the last word of the last line",
       "a\nb",
       kLogoWithText,
       {"a", "b", "<logo>"},
       {{0, 1}, {1, 2}}},
      {"no logo: tokens go, even one that a removal brings together",
       "x{LO{logo}GO}y z",
       kNoLogo,
       {"xy", "z"},
       {{0, 2}}},
      {"no logo and nothing left: no step at all", "{LOGO}\r\n\r\n/|", kNoLogo, {}, {}},
      {"an empty text: no step at all", "", kNoLogo, {}, {}},
      {"a blank text beside a logo With Text: no logo step either", " \n\t", kLogoWithText, {}, {}},
      {"a logo elsewhere and only separators: no step at all", " \t/", kLogoElsewhere, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lyric l = lyricOf(c.text, c.logo);
    EXPECT_EQ(stepTexts(l), c.steps);
    EXPECT_EQ(pagesOf(l), c.pages);
    EXPECT_FALSE(l.cut);
  }
}

// A piece of a long word does not end inside a UTF-8 sequence.
TEST(LyricPages, PiecesKeepUtf8SequencesWhole) {
  // 72 bytes: in pieces of 11, the first of which would end inside the é.
  std::string word = std::string(10, 'a') + "\xC3\xA9" + std::string(60, 'b');
  const Lyric l = lyricOf(word);
  ASSERT_GE(l.steps.size(), 2u);
  EXPECT_EQ(l.steps[0].length, 10u);
  EXPECT_EQ(l.text.substr(l.steps[1].begin, 2), "\xC3\xA9");
  EXPECT_EQ(l.steps[1].length, kLongWordPiece);
}

// The one-page tables of a single-line text that fits are the tables the
// whole-text split gives, so such texts draw as before.
TEST(LyricPages, ATextThatFitsFillsOnePageAsTheWholeSplitDoes) {
  struct Text {
    std::string text;
    bool fitsWithLogo;  // still one page once With Text appends the logo
  };
  const Text texts[] = {
      {"Hello world", true},
      {"a/b|c  d\te", true},
      {"\xC3\x89T\xC3\x89 9-!.? #", true},
      {"A B C D E F G H I J K L M N O P", false},
      {std::string(64, 'w'), false},
      {std::string(30, 'x') + " " + std::string(34, 'y'), false},
      {"PLAYING GAMES {LOGO} ME", true},
  };
  for (const LogoState& logo : {kNoLogo, kLogoWithText, kLogoElsewhere}) {
    for (const Text& t : texts) {
      if (logo.withText && !t.fitsWithLogo) continue;
      SCOPED_TRACE(t.text);
      const WordLayout whole = buildWordLayout(&t.text, logo);
      const Lyric l = lyricOf(t.text, logo);
      ASSERT_EQ(l.pages.size(), 1u);
      EXPECT_EQ(static_cast<int>(l.steps.size()), whole.wordCount);
      const WordLayout page = pageLayout(l, 0);
      EXPECT_EQ(page.textCodes, whole.textCodes);
      EXPECT_EQ(page.textLen, whole.textLen);
      EXPECT_EQ(page.wordStart, whole.wordStart);
      EXPECT_EQ(page.wordLen, whole.wordLen);
      EXPECT_EQ(page.wordCount, whole.wordCount);
      EXPECT_EQ(page.logoWord, whole.logoWord);
      EXPECT_EQ(page.words, whole.words);
    }
  }
}

// Erasing the first token again and again, as the text rules describe it.
std::string eraseTokensSlowly(std::string t) {
  std::string upper = t;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (size_t at = upper.find(kLogoToken); at != std::string::npos; at = upper.find(kLogoToken)) {
    upper.erase(at, kLogoToken.size());
    t.erase(at, kLogoToken.size());
  }
  return t;
}

TEST(LyricPages, OnePassTokenRemovalEndsWhereRepeatedErasingDoes) {
  // Pieces of tokens, so that removals bring new tokens together.
  const std::vector<std::string> pieces = {"{LOGO}", "{logo}", "{Lo", "gO}", "{L", "OGO}",
                                           "{LOG",   "O}",     "{",   "}",   "x",  " "};
  std::mt19937 rng(7);
  int changed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
    std::string fast = text;
    eraseLogoTokens(fast);
    ASSERT_EQ(fast, eraseTokensSlowly(text)) << text;
    changed += fast.size() + 12 <= text.size();  // two tokens or more went
  }
  EXPECT_GT(changed, 300);
}

TEST(LyricPages, StepFromTheBeatClock) {
  struct Case {
    float clock, beatsPerWord;
    int steps, want;
  };
  const Case cases[] = {
      {0.0f, 2, 10, 0},   {0.49f, 2, 10, 0},          {0.5f, 2, 10, 1},    {2.4f, 2, 10, 4},
      {5.0f, 2, 10, 0},   {5.6f, 1, 10, 2},           {0.55f, 2.4f, 4, 1}, {0.55f, 2.5f, 4, 0},
      {1.0f, 0.2f, 3, 1}, {100.25f, 1, 43, 401 % 43},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lyricStepAt(c.clock, c.beatsPerWord, c.steps), c.want)
        << c.clock << " " << c.beatsPerWord;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(lyricStepAt(nan, 2, 10), 0);
  EXPECT_EQ(lyricStepAt(1, inf, 10), 0);
  const int huge = lyricStepAt(1e30f, 1, 10);
  EXPECT_TRUE(huge >= 0 && huge < 10) << huge;
  EXPECT_EQ(lyricStepAt(3, 1, 0), 0);
}

TEST(LyricPages, PagerRefillsOnlyWhenThePageChanges) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "w" + std::to_string(i) + " ";
  LyricPager pager;
  pager.update(&text, kNoLogo);
  pager.turnTo(0);
  const uint64_t first = pager.version();
  EXPECT_EQ(pager.page().words.front(), "w0");
  for (int step : {1, 15, 0}) {
    pager.turnTo(step);
    EXPECT_EQ(pager.version(), first);
  }
  pager.turnTo(16);
  EXPECT_EQ(pager.version(), first + 1);
  EXPECT_EQ(pager.pageBase(), 16);
  EXPECT_EQ(pager.page().words.front(), "w16");
  // The same text again re-splits nothing; a change beyond the page leaves
  // the tables as they are; a change inside it refills them.
  pager.update(&text, kNoLogo);
  pager.turnTo(17);
  EXPECT_EQ(pager.version(), first + 1);
  EXPECT_EQ(pager.splits(), 1u);
  pager.update(&text, kLogoElsewhere);  // a logo arrived: split again
  EXPECT_EQ(pager.splits(), 2u);
  pager.update(&text, kNoLogo);
  std::string later = text + "more";
  pager.update(&later, kNoLogo);
  pager.turnTo(17);
  EXPECT_EQ(pager.version(), first + 1);
  EXPECT_EQ(pager.stepCount(), 41);
  std::string inside = "x " + text;
  pager.update(&inside, kNoLogo);
  pager.turnTo(17);
  EXPECT_EQ(pager.version(), first + 2);
  EXPECT_EQ(pager.page().words.front(), "w15");
}

// Texts no user would type still give bounded lyrics: at most 64 KiB of
// text and 4,096 steps of at most 64 codes, with the cut reported (a word of
// 64 KiB is more than 4,096 pieces).
TEST(LyricPages, HostileTextsStayWithinTheCaps) {
  std::string invalidUtf8;
  for (int i = 0; i < 300; ++i) invalidUtf8 += "\xFF\xC3\x80\x80\xE2 \xF0\x9F";
  struct Case {
    const char* what;
    std::string text;
    LogoState logo;
    bool cut;
    int steps;  // -1: only bounded
  };
  const Case cases[] = {
      {"1 MB of letters", std::string(1 << 20, 'k'), kNoLogo, true, kMaxLyricSteps},
      {"1 MB of short words",
       [] {
         std::string t;
         while (t.size() < (1u << 20)) t += "la ";
         return t;
       }(),
       kNoLogo, true, kMaxLyricSteps},
      {"1 MB of logo tokens without a logo",
       [] {
         std::string t;
         while (t.size() < (1u << 20)) t += "{LOGO}";
         return t;
       }(),
       kNoLogo, true, 1},  // the cut leaves "{LOG"
      {"1 MB of logo tokens with a logo",
       [] {
         std::string t;
         while (t.size() < (1u << 20)) t += "{logo}";
         return t;
       }(),
       kLogoWithText, true, kMaxLyricSteps},  // one word of glued tokens, in pieces
      {"10,000 line breaks alone: blank", std::string(10000, '\n'), kNoLogo, false, 0},
      {"10,000 line breaks between two words", "a" + std::string(10000, '\n') + "b", kNoLogo, true,
       kMaxLyricSteps},
      {"10,000 lines",
       [] {
         std::string t;
         for (int i = 0; i < 10000; ++i) t += "la\r\n";
         return t;
       }(),
       kNoLogo, true, kMaxLyricSteps},
      {"only separators: blank", " \t/|\r\n", kNoLogo, false, 0},
      {"invalid UTF-8", invalidUtf8, kNoLogo, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lyric l = lyricOf(c.text, c.logo);
    EXPECT_EQ(l.cut, c.cut);
    EXPECT_LE(l.text.size(), kMaxLyricBytes + 7);  // with the appended " {LOGO}"
    EXPECT_LE(l.steps.size(), static_cast<size_t>(kMaxLyricSteps));
    if (c.steps >= 0) {
      EXPECT_EQ(static_cast<int>(l.steps.size()), c.steps);
    }
    int covered = 0;
    for (const LyricPage& p : l.pages) {
      EXPECT_EQ(p.first, covered);
      EXPECT_GE(p.count, 1);
      EXPECT_LE(p.count, kMaxWords);
      covered += p.count;
      const WordLayout page = pageLayout(l, static_cast<int>(&p - l.pages.data()));
      EXPECT_LE(page.textLen, kMaxCodes);
    }
    EXPECT_EQ(covered, static_cast<int>(l.steps.size()));
  }
}

}  // namespace
}  // namespace kiln::wordpulse
