// The eight font families compiled into the plugin as constant byte arrays.
// Which families, and in which order, is cmake/fonts.txt; the build makes
// fonts/embedded_font_list.h from it.
#pragma once

#include <array>
#include <cstddef>

#include "fonts/embedded_font_list.h"

namespace kiln::fonts {

struct EmbeddedFont {
  const char* family;  // e.g. "Anton"; the catalogue label adds kEmbeddedSuffix
  const unsigned char* data;
  size_t size;
};

inline constexpr const char* kEmbeddedSuffix = " (Kiln)";
inline constexpr size_t kEmbeddedFontCount = KILN_EMBEDDED_FONT_COUNT;

// In catalogue order, the order of cmake/fonts.txt.
const std::array<EmbeddedFont, kEmbeddedFontCount>& embeddedFonts();

// The embedded face that draws letters the chosen face lacks.
inline constexpr size_t kFallbackFontIndex = 3;  // Be Vietnam Pro Black

}  // namespace kiln::fonts
