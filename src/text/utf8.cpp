#include "text/utf8.h"

namespace kiln::text {

std::vector<char32_t> decodeUtf8(std::string_view bytes) {
  std::vector<char32_t> out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  const auto at = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[k]));
  };
  size_t i = 0;
  while (i < n) {
    const char32_t b = at(i);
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

}  // namespace kiln::text
