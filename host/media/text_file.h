// Reading a lyric from a text file for a text parameter.
#pragma once

#include <string>

namespace kiln::host {

// The whole file as UTF-8 text, line breaks as they are, a leading byte
// order mark removed. False with a reason when the file cannot be read, is
// not valid UTF-8 or holds a NUL character (a plugin takes the text as a
// zero-terminated string, so the rest would be lost).
bool readUtf8TextFile(const std::string& path, std::string& text, std::string* error);

// The offset of the first byte that breaks UTF-8 (overlong forms, surrogates
// and values above U+10FFFF included), or text.size() when there is none.
size_t firstInvalidUtf8(const std::string& text);

}  // namespace kiln::host
