/*
 * Measures the text with a first vsnprintf, then writes it with a second; an empty or failed
 * format gives an empty string.
 */
#include "diagnostics/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace kiln::diagnostics {

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    text.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace kiln::diagnostics
