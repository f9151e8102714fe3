/*
 * Converts between UTF-8 bytes and code points, with one lenient decoder and two strict readers.
 * decodeUtf8 turns whatever bytes it gets into code points, while decodeUtf8At and isValidUtf8
 * accept the same set of sequences by different means: the first builds the value and then checks
 * it, the second narrows the range of the second byte. A change to the strict rules therefore has
 * to be made in both.
 */
#include "text/utf8.h"

namespace kiln::text {

std::vector<char32_t> decodeUtf8(std::string_view bytes) {
  std::vector<char32_t> out;
  // A code point uses up at least one byte, so this capacity is enough.
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  const auto at = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[k]));
  };
  size_t i = 0;
  while (i < n) {
    const char32_t b = at(i);
    // The length test keeps the reads inside the text; a cut-off F0 9F 98 falls to the three-byte
    // branch and gives 0x7D8.
    if (b >= 0xF0 && i + 3 < n) {
      out.push_back(((b & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) | ((at(i + 2) & 0x3F) << 6) |
                    (at(i + 3) & 0x3F));
      i += 4;
    } else if (b >= 0xE0 && i + 2 < n) {
      out.push_back(((b & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F));
      i += 3;
    } else if (b >= 0xC0 && i + 1 < n) {
      out.push_back(((b & 0x1F) << 6) | (at(i + 1) & 0x3F));
      i += 2;
    } else {
      out.push_back(b);
      i += 1;
    }
  }
  return out;
}

// `at` must be below the size, since the first byte is read unchecked. A zero byte also returns 0,
// but with length 1, so callers must test *length.
char32_t decodeUtf8At(std::string_view s, size_t at, size_t* length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char b = byte(0);
  *length = 0;
  if (b < 0x80) {
    *length = 1;
    return b;
  }
  size_t n = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, cp = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, cp = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, cp = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - at < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // Catches overlong forms: E0 80 AF gives 0x2F, below 0x800.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *length = n;
  return cp;
}

// U+00E9, for example, becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isValidUtf8(std::string_view bytes) {
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;  // no overlong form
      if (b == 0xED) hi = 0x9F;  // no surrogate half
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      // F0 8F BF BF would be only U+FFFF, which fits three bytes.
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    if (n - i < length) return false;
    const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < lo || second > hi) return false;
    for (size_t k = 2; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace kiln::text
