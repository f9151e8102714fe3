// The lyric text split into words, once per frame: glyph codes for the
// shader's pixel font, a table of where each word starts, the logo-word flags
// and the words as typed for the real-font strip. Pure CPU work.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiln::wordpulse {

inline constexpr int kMaxWords = 16;
inline constexpr int kMaxCodes = 64;

// Characters the pixel font can draw; a glyph code is an index into it.
inline constexpr std::string_view kLyricCharset = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -!.?";
inline constexpr int kLyricCharsetSize = 41;
inline constexpr int kBlankCode = 36;  // the space: a blank cell

inline constexpr const char* kDefaultLyric = "PLAYING GAMES WITH ME";
inline constexpr std::string_view kLogoToken = "{LOGO}";

// The field names double as the shader's uniform names.
struct WordLayout {
  std::array<int32_t, kMaxCodes> textCodes{};
  int32_t textLen = 0;
  std::array<int32_t, kMaxWords> wordStart{};
  std::array<int32_t, kMaxWords> wordLen{};
  int32_t wordCount = 0;
  std::array<int32_t, kMaxWords> logoWord{};
  std::vector<std::string> words;  // as typed, at most kMaxWords
};

// Space, tab, line feed, '/' and '|' separate words; every other byte
// (carriage return and UTF-8 bytes included) belongs to a word.
constexpr bool isWordSeparator(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '/' || c == '|';
}

// Glyph code of one word byte: its ASCII upper case looked up in the charset,
// kBlankCode when the charset lacks it.
int32_t glyphCodeOf(unsigned char c);

// The pixel font's glyph codes of one word into codes[0 .. room): ASCII by
// glyphCodeOf; another Latin letter by the letters it reads as (É as E, Æ as
// A and E, ß as S and S); a combining accent (U+0300..U+036F) adds nothing;
// any other letter, or a byte that is not UTF-8, is one blank cell. Returns
// the number of codes, never more than the word's bytes.
int pixelCodesOf(std::string_view word, int32_t* codes, int room);

// Whether the word holds a letter the pixel font cannot show even as other
// letters (Greek, Cyrillic, CJK, Arabic...): such a word is drawn in a real
// font instead.
bool pixelFontLacks(std::string_view word);

// Removes every "{LOGO}" token (any ASCII case), also one that a removal
// brings together, in one linear pass.
void eraseLogoTokens(std::string& text);

// What the logo state says about the "{LOGO}" token.
struct LogoState {
  bool hasLogo = false;   // a logo picture is loaded
  bool withText = false;  // "Logo_Place" is "With Text"
};

// The text after the token rules: without a logo every token is cut out (a
// text left with no word is empty: nothing is drawn); with a logo placed
// "With Text" a token is appended to a text with words unless one is already
// there. A null text (no text parameter) counts as the default lyric; an
// empty or blank one shows no word.
std::string resolveLyricText(const std::string* text, const LogoState& logo);

// The whole per-frame split of the lyric text.
WordLayout buildWordLayout(const std::string* text, const LogoState& logo);

}  // namespace kiln::wordpulse
