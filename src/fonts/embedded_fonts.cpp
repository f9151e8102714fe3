#include "fonts/embedded_fonts.h"

#include <cstdint>

// Defined by the generated assembler file (embedded_fonts.S in the build
// tree), which pulls each .ttf in with .incbin.
#define KILN_DECLARE_FONT(sym)          \
  extern "C" const unsigned char sym[]; \
  extern "C" const uint64_t sym##_size;

KILN_DECLARE_FONT(kiln_font_anton)
KILN_DECLARE_FONT(kiln_font_oswald)
KILN_DECLARE_FONT(kiln_font_bebas_neue)
KILN_DECLARE_FONT(kiln_font_be_vietnam_pro_black)
KILN_DECLARE_FONT(kiln_font_archivo_black)
KILN_DECLARE_FONT(kiln_font_share_tech_mono)
KILN_DECLARE_FONT(kiln_font_vt323)
KILN_DECLARE_FONT(kiln_font_press_start_2p)

namespace kiln::fonts {

const std::array<EmbeddedFont, kEmbeddedFontCount>& embeddedFonts() {
  static const std::array<EmbeddedFont, kEmbeddedFontCount> fonts = {{
      {"Anton", kiln_font_anton, static_cast<size_t>(kiln_font_anton_size)},
      {"Oswald", kiln_font_oswald, static_cast<size_t>(kiln_font_oswald_size)},
      {"Bebas Neue", kiln_font_bebas_neue, static_cast<size_t>(kiln_font_bebas_neue_size)},
      {"Be Vietnam Pro Black", kiln_font_be_vietnam_pro_black,
       static_cast<size_t>(kiln_font_be_vietnam_pro_black_size)},
      {"Archivo Black", kiln_font_archivo_black, static_cast<size_t>(kiln_font_archivo_black_size)},
      {"Share Tech Mono", kiln_font_share_tech_mono,
       static_cast<size_t>(kiln_font_share_tech_mono_size)},
      {"VT323", kiln_font_vt323, static_cast<size_t>(kiln_font_vt323_size)},
      {"Press Start 2P", kiln_font_press_start_2p,
       static_cast<size_t>(kiln_font_press_start_2p_size)},
  }};
  return fonts;
}

}  // namespace kiln::fonts
