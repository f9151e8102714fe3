/*
 * Sets a lenient decoder beside a strict validator, each driven by a table of byte strings. The
 * decoder gives code points even for broken input, while the validator refuses such input: the
 * cut-short E2 82 appears in both tables and shows the difference.
 */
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
  // A lead byte without room for its sequence is read as the longest form that fits, with that
  // form's masks: F0 9F 98 gives 0, 1F and 18, which join to 07D8. With nothing after it, the byte
  // stands for itself.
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

TEST(IsValidUtf8, StrictTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  // Well-formed continuation bytes are not enough; the decoded value counts too. C0 AF would be
  // 2F, which fits in one byte, ED A0 80 would be D800, and F4 90 80 80 would be 110000, one past
  // the last code point.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii and every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
      {"Latin-1", "caf\xE9", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false},
      {"surrogate half", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE2\x82", false},
      {"stray continuation", "a\x80", false},
      {"bad continuation", "\xE2\x28\xA1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.what;
}

}  // namespace
}  // namespace kiln::text
