#include "text/utf8.h"

#include <gtest/gtest.h>

namespace kiln::text {
namespace {

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::vector<char32_t> expected;
};

TEST(DecodeUtf8, LenientTable) {
  const Utf8Case cases[] = {
      {"empty", "", {}},
      {"ascii", "Hi!", {'H', 'i', '!'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"mixed", "a\xC3\x87\xE1\xBB\x85z", {'a', 0xC7, 0x1EC5, 'z'}},
      // A lone Latin-1 0xE9 takes the next two bytes whatever they are.
      {"lone E9 in the middle", "caf\xE9 ok", {'c', 'a', 'f', 0x982F, 'k'}},  // E9 20 6F
      {"four-byte lead without room", "\xF0\x9F\x98", {0x07D8}},              // as three bytes
      {"three-byte lead with one byte left", "\xE2\x82", {0x0082}},           // as two bytes
      {"lead at the very end", "ab\xC3", {'a', 'b', 0xC3}},
      {"stray continuation bytes", "\x80\xBFx", {0x80, 0xBF, 'x'}},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kiln::text
