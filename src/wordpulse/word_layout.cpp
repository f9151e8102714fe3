#include "wordpulse/word_layout.h"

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
  bool inWord = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (isWordSeparator(c)) {
      if (inWord) {
        ++h;
        inWord = false;
        if (h == kMaxWords) break;
      }
      continue;
    }
    if (!inWord) {
      layout.wordStart[h] = f;
      layout.wordLen[h] = 1;
      inWord = true;
    } else {
      ++layout.wordLen[h];
    }
    layout.textCodes[f++] = glyphCodeOf(c);
    if (f == kMaxCodes && i + 1 < t.size()) break;  // the open word is counted below
  }
  if (inWord) ++h;
  layout.wordCount = h;
  layout.textLen = f;
  return layout;
}

}  // namespace kiln::wordpulse
