/*
 * Loads a whole text file and accepts it only as valid UTF-8 without NUL characters. The bytes are
 * read unchanged, stripped of a byte order mark, checked by firstInvalidUtf8() and only then moved
 * to the caller, whose text stays untouched on failure.
 */
#include "host/media/text_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/platform.h"

namespace kiln::host {

size_t firstInvalidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    size_t length;
    unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // E0 80 80 would spell U+0000 in three bytes; the first character that needs three is E0 A0
      // 80, U+0800.
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      // A continuation byte without a lead, C0 or C1 (overlong only), or F5 and above.
      return i;
    }
    // Has to precede the reads below. A sequence cut off by the end is reported at its lead byte.
    if (i + length > n) return i;
    if (s[i + 1] < low || s[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return n;
}

bool readUtf8TextFile(const std::string& path, std::string& text, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openFile(path, "rb"), std::fclose);
  if (!file) {
    *error = "cannot read text file " + path;
    return false;
  }
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(file.get())) {
    *error = "cannot read text file " + path;
    return false;
  }
  // Positions in the messages below therefore count from after the mark.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  const size_t bad = firstInvalidUtf8(bytes);
  const auto lineOf = [&bytes](size_t at) {
    return 1 + std::count(bytes.begin(), bytes.begin() + static_cast<long>(at), '\n');
  };
  if (bad != bytes.size()) {
    *error = "text file " + path + " is not valid UTF-8 (line " + std::to_string(lineOf(bad)) +
             ", byte " + std::to_string(bad + 1) + ")";
    return false;
  }
  // NUL is valid UTF-8, so it needs its own check.
  if (const size_t nul = bytes.find('\0'); nul != std::string::npos) {
    *error =
        "text file " + path + " holds a NUL character (line " + std::to_string(lineOf(nul)) + ")";
    return false;
  }
  text = std::move(bytes);
  return true;
}

}  // namespace kiln::host
