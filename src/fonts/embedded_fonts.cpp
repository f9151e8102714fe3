#include "fonts/embedded_fonts.h"

#include <cstdint>

// Defined by the generated assembler file (embedded_fonts.S in the build
// tree), which pulls each .ttf in with .incbin; both are made from the list
// in cmake/fonts.txt.
#define KILN_DECLARE_FONT(sym, family)  \
  extern "C" const unsigned char sym[]; \
  extern "C" const uint64_t sym##_size;
KILN_EMBEDDED_FONTS(KILN_DECLARE_FONT)
#undef KILN_DECLARE_FONT

namespace kiln::fonts {

const std::array<EmbeddedFont, kEmbeddedFontCount>& embeddedFonts() {
#define KILN_FONT_ENTRY(sym, family) {family, sym, static_cast<size_t>(sym##_size)},
  static const std::array<EmbeddedFont, kEmbeddedFontCount> fonts = {
      {KILN_EMBEDDED_FONTS(KILN_FONT_ENTRY)}};
#undef KILN_FONT_ENTRY
  return fonts;
}

}  // namespace kiln::fonts
