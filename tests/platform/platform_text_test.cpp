// UTF-8 <-> wide conversion: round trips, and lenient replacement of input
// that is not valid UTF-8 (or not a valid code point on the way back).
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// A row of text that is valid in both forms, so it can be checked in either direction.
struct ValidCase {
  const char* label;
  std::string utf8;
  std::wstring wide;
};
void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.label; }

class ValidText : public ::testing::TestWithParam<ValidCase> {};

// All three widening functions must agree on valid UTF-8, and narrow must give back the same
// bytes. The strict one returns an optional, so comparing it with a string also checks that it
// holds a value.
TEST_P(ValidText, RoundTripsBothWays) {
  const ValidCase& c = GetParam();
  EXPECT_EQ(platform::widen(c.utf8), c.wide);
  EXPECT_EQ(platform::widenStrict(c.utf8), c.wide);
  EXPECT_EQ(platform::widenAnsi(c.utf8), c.wide);
  EXPECT_EQ(platform::narrow(c.wide), c.utf8);
}

// The NUL row gives its length of 3 on both sides, since a literal alone would stop after "a". The
// "highest" row is U+10FFFF, the last code point there is.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidText,
    ::testing::Values(ValidCase{"empty", "", L""}, ValidCase{"ascii", "logo.png", L"logo.png"},
                      ValidCase{"two_byte", "caf\xC3\xA9", L"caf\u00E9"},
                      ValidCase{"three_byte", "5\xE2\x82\xAC", L"5\u20AC"},
                      ValidCase{"astral", "a\xF0\x9F\x98\x80z", L"a\U0001F600z"},
                      ValidCase{"highest", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
                      ValidCase{"embedded_nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& tp) { return std::string(tp.param.label); });

// A row of bytes that aren't valid UTF-8, with the text that the lenient conversion makes of them.
struct InvalidCase {
  const char* label;
  std::string utf8;
  std::wstring lenient;  // what widen makes of it
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.label; }

class InvalidText : public ::testing::TestWithParam<InvalidCase> {};

// The same input goes to both conversions: widen must not throw and puts U+FFFD where the damage
// is, while widenStrict gives no text at all.
TEST_P(InvalidText, WidenReplacesAndStrictRefuses) {
  const InvalidCase& c = GetParam();
  std::wstring wide;
  ASSERT_NO_THROW(wide = platform::widen(c.utf8));
  EXPECT_EQ(wide, c.lenient);
  EXPECT_EQ(platform::widenStrict(c.utf8), std::nullopt);
}

// The rows fix how many U+FFFD come out. A sequence that starts well but is cut short gives one,
// and the byte that cut it short is kept: E2 82 followed by "x" gives U+FFFD and "x". Where the
// second byte already rules the sequence out, each byte gives its own: ED A0 80 gives three,
// because ED may be followed only by 80 to 9F. Some literals are split so that a following letter
// isn't taken as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidText,
    ::testing::Values(InvalidCase{"stray_byte",
                                  "a\xFF"
                                  "b",
                                  L"a\uFFFD"
                                  L"b"},
                      InvalidCase{"lone_continuation", "\x80", L"\uFFFD"},
                      InvalidCase{"truncated_at_end", "a\xC3", L"a\uFFFD"},
                      InvalidCase{"truncated_before_ascii", "\xE2\x82x", L"\uFFFDx"},
                      InvalidCase{"truncated_astral", "\xF0\x9F\x98", L"\uFFFD"},
                      InvalidCase{"overlong_slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
                      InvalidCase{"overlong_three_byte", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
                      InvalidCase{"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
                      InvalidCase{"above_max", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      InvalidCase{"latin1_ansi",
                                  "Gr\xFC\xDF"
                                  "e",
                                  L"Gr\uFFFD\uFFFD"
                                  L"e"}),
    [](const auto& tp) { return std::string(tp.param.label); });

// These values need a wchar_t of 32 bits. A surrogate without its partner, a value past U+10FFFF
// and -1 each become one U+FFFD, and the ordinary character after a lone low surrogate is kept.
TEST(Narrow, ReplacesWhatIsNotACodePointAndJoinsSurrogatePairs) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(platform::narrow(std::wstring(1, static_cast<wchar_t>(0xD800))), replacement);
  EXPECT_EQ(platform::narrow(std::wstring(1, static_cast<wchar_t>(0xDC00)) + L"x"),
            replacement + "x");
  EXPECT_EQ(platform::narrow(std::wstring(1, static_cast<wchar_t>(0x110000))), replacement);
  EXPECT_EQ(platform::narrow(std::wstring(1, static_cast<wchar_t>(-1))), replacement);
  // A UTF-16 pair that reached a UTF-32 string (e.g. from a font's name table).
  const std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  // The halves join as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x1F600, which is
  // F0 9F 98 80 in UTF-8.
  EXPECT_EQ(platform::narrow(pair), "\xF0\x9F\x98\x80");
}

}  // namespace
