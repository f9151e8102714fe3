/*
 * Two functions are checked here: firstInvalidUtf8, which returns the offset of the first byte
 * that breaks UTF-8, and readUtf8TextFile, which loads a whole file or explains why it can't. The
 * first is tested on strings in memory. The second is fed bytes written to a temporary file, and
 * each case expects either the exact text or a fragment of the error message.
 */
#include "host/media/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "scoped.h"

namespace kiln::host {
namespace {

TEST(TextFile, FindsTheFirstByteThatBreaksUtf8) {
  struct Case {
    std::string text;
    size_t bad;  // npos: valid
  };
  const size_t ok = std::string::npos;
  // Offsets point at the first byte of the broken sequence, not at the byte where the damage
  // shows: "ab\xC3" gives 2, and "\xC3\x28" gives 0 although 0x28 is the wrong byte.
  const Case cases[] = {
      {"", ok},
      {"plain\r\nlines\n", ok},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", ok},  // é, €, a music note
      {"a\x80", 1},                                             // a lone continuation byte
      {"ab\xC3", 2},                                            // cut short at the end
      {"\xC0\x80", 0},                                          // overlong NUL
      {"x\xE0\x80\x80", 1},                                     // overlong three-byte form
      {"\xED\xA0\x80", 0},                                      // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", 0},                                  // above U+10FFFF
      {"\xC3\x28", 0},                                          // a bad second byte
      {"\xFF", 0},
  };
  for (const Case& c : cases) {
    // Valid text is reported as its own length, so an empty string gives 0.
    EXPECT_EQ(firstInvalidUtf8(c.text), c.bad == ok ? c.text.size() : c.bad)
        << ::testing::PrintToString(c.text);
  }
}

TEST(TextFile, ReadsTheTextAsItIsWithoutAByteOrderMark) {
  const std::string path = kiln::testing::processTempPath("host_text_file.txt");
  struct Case {
    std::string bytes;
    bool ok;
    std::string textOrMessage;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFone\r\ntwo\n\nthree", true, "one\r\ntwo\n\nthree"},
      {"", true, ""},
      {"fine\nthen \xC3 bad", false, "is not valid UTF-8 (line 2, byte 11)"},
      {std::string("a\nb\0c", 5), false, "holds a NUL character (line 2)"},
  };
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, so the bytes are in the file before it is read. Opening
      // it again truncates what the previous case wrote.
      std::ofstream file(path, std::ios::binary);
      file << c.bytes;
    }
    std::string text, error;
    EXPECT_EQ(readUtf8TextFile(path, text, &error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(text, c.textOrMessage);
    } else {
      EXPECT_NE(error.find(c.textOrMessage), std::string::npos) << error;
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kiln::host
