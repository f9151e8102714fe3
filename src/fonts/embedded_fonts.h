// The eight font families compiled into the plugin as constant byte arrays.
#pragma once

#include <array>
#include <cstddef>

namespace kiln::fonts {

struct EmbeddedFont {
  const char* family;  // e.g. "Anton"; the catalogue label adds kEmbeddedSuffix
  const unsigned char* data;
  size_t size;
};

inline constexpr const char* kEmbeddedSuffix = " (Kiln)";
inline constexpr size_t kEmbeddedFontCount = 8;

// In catalogue order: Anton, Oswald, Bebas Neue, Be Vietnam Pro Black,
// Archivo Black, Share Tech Mono, VT323, Press Start 2P.
const std::array<EmbeddedFont, kEmbeddedFontCount>& embeddedFonts();

// The embedded face that draws letters the chosen face lacks.
inline constexpr size_t kFallbackFontIndex = 3;  // Be Vietnam Pro Black

}  // namespace kiln::fonts
