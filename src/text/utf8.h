// Lenient UTF-8 decoding for text the user typed into a host parameter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiln::text {

// Decodes without validation: a lead byte takes as many following bytes as
// it announces (continuation bytes are not checked) when they exist, else the
// next shorter form that fits; any other byte, a stray continuation byte or a
// lead byte at the very end, stands for itself.
std::vector<char32_t> decodeUtf8(std::string_view bytes);

// One well-formed UTF-8 sequence at `at` (strict, as isValidUtf8): its code
// point, with its length in *length; *length is 0 when the bytes there are
// not one.
char32_t decodeUtf8At(std::string_view bytes, size_t at, size_t* length);

// Appends the UTF-8 form of `cp` (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, char32_t cp);

// Strict check: every sequence well formed and in its shortest form, no
// surrogate halves, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes);

}  // namespace kiln::text
