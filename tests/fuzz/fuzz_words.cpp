// The lyric text split into words, with every combination of the logo
// state. First byte: the logo flags; the rest: the "Text" parameter.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "wordpulse/word_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiln::wordpulse;
  kiln::fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.byte();
  const LogoState logo{(flags & 1) != 0, (flags & 2) != 0};
  const std::string text(in.rest());
  const WordLayout layout = buildWordLayout((flags & 4) ? nullptr : &text, logo);
  // The table must describe codes that exist.
  if (layout.wordCount < 0 || layout.wordCount > kMaxWords || layout.textLen < 0 ||
      layout.textLen > kMaxCodes || layout.words.size() > static_cast<size_t>(kMaxWords))
    __builtin_trap();
  for (int i = 0; i < layout.wordCount; ++i) {
    if (layout.wordStart[i] < 0 || layout.wordLen[i] < 0 ||
        layout.wordStart[i] + layout.wordLen[i] > layout.textLen)
      __builtin_trap();
  }
  for (int i = 0; i < layout.textLen; ++i)
    if (layout.textCodes[i] < 0 || layout.textCodes[i] >= kLyricCharsetSize) __builtin_trap();
  return 0;
}
