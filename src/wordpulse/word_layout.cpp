#include "wordpulse/word_layout.h"

#include "text/transliteration.h"
#include "text/utf8.h"

namespace kiln::wordpulse {

namespace {

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiUpper(std::string text) {
  for (char& c : text) c = asciiUpper(c);
  return text;
}

bool onlySeparators(const std::string& text) {
  for (char c : text) {
    if (!isWordSeparator(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The words of `text`, bytes unchanged, at most kMaxWords.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (!isWordSeparator(static_cast<unsigned char>(c))) {
      current.push_back(c);
      continue;
    }
    if (current.empty()) continue;
    words.push_back(std::move(current));
    current.clear();
    if (words.size() == kMaxWords) return words;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace

void eraseLogoTokens(std::string& text) {
  // One pass with the kept bytes as a stack: a token completed by the byte
  // just kept is dropped at once, so a token that an erase brings together
  // ("{LO{LOGO}GO}") goes too. The token has no border (no proper prefix is
  // also a suffix), so this ends where erasing the first token again and
  // again would, in linear time.
  const size_t n = kLogoToken.size();
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    text[kept++] = text[i];
    if (kept < n) continue;
    bool token = true;
    for (size_t k = 0; k < n && token; ++k) token = asciiUpper(text[kept - n + k]) == kLogoToken[k];
    if (token) kept -= n;
  }
  text.resize(kept);
}

int pixelCodesOf(std::string_view word, int32_t* codes, int room) {
  int n = 0;
  size_t at = 0;
  while (at < word.size() && n < room) {
    size_t length = 0;
    const char32_t cp = kiln::text::decodeUtf8At(word, at, &length);
    if (length == 0) {
      codes[n++] = kBlankCode;  // a byte that is not UTF-8
      ++at;
      continue;
    }
    at += length;
    if (cp < 0x80) {
      codes[n++] = glyphCodeOf(static_cast<unsigned char>(cp));
    } else if (cp >= 0x0300 && cp <= 0x036F) {
      // A combining accent: the letter before it stands for both.
    } else if (const char* letters = kiln::text::transliterate(cp)) {
      for (const char* l = letters; *l != '\0' && n < room; ++l)
        codes[n++] = glyphCodeOf(static_cast<unsigned char>(*l));
    } else {
      codes[n++] = kBlankCode;
    }
  }
  return n;
}

bool pixelFontLacks(std::string_view word) {
  size_t at = 0;
  while (at < word.size()) {
    size_t length = 0;
    const char32_t cp = kiln::text::decodeUtf8At(word, at, &length);
    if (length == 0) {
      ++at;  // not UTF-8: a blank cell, as the pixel font draws it
      continue;
    }
    at += length;
    if (cp < 0xA1 || (cp >= 0x0300 && cp <= 0x036F)) continue;
    if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF) continue;
    if (kiln::text::transliterate(cp) == nullptr) return true;
  }
  return false;
}

int32_t glyphCodeOf(unsigned char c) {
  const size_t at = kLyricCharset.find(asciiUpper(static_cast<char>(c)));
  return at == std::string_view::npos ? kBlankCode : static_cast<int32_t>(at);
}

std::string resolveLyricText(const std::string* text, const LogoState& logo) {
  if (text == nullptr) return kDefaultLyric;
  std::string t = *text;
  if (!logo.hasLogo) eraseLogoTokens(t);
  if (onlySeparators(t)) return {};
  if (logo.hasLogo && logo.withText && asciiUpper(t).find(kLogoToken) == std::string::npos) {
    t += ' ';
    t += kLogoToken;
  }
  return t;
}

WordLayout buildWordLayout(const std::string* text, const LogoState& logo) {
  WordLayout layout;
  const std::string t = resolveLyricText(text, logo);

  layout.words = splitWords(t);
  for (size_t i = 0; i < layout.words.size(); ++i) {
    layout.logoWord[i] = asciiUpper(layout.words[i]) == kLogoToken ? 1 : 0;
  }

  int32_t f = 0, h = 0;
  for (const std::string& word : layout.words) {
    if (f == kMaxCodes) break;  // the code table is full: the words after it are not counted
    layout.wordStart[h] = f;
    layout.wordLen[h] = pixelCodesOf(word, layout.textCodes.data() + f, kMaxCodes - f);
    f += layout.wordLen[h];
    ++h;
  }
  layout.wordCount = h;
  layout.textLen = f;
  return layout;
}

}  // namespace kiln::wordpulse
