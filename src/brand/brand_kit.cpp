/*
 * Joins the four embedded GLSL pieces on the first call into a static string, which the returned
 * view points into.
 */
#include "brand/brand_kit.h"

#include <string>

#include "kiln_brand_embedded.h"

namespace kiln::brand {

std::string_view brandKitSource() {
  static const std::string text = std::string(glsl::brand_uniforms_glsl) + glsl::brand_text_glsl +
                                  glsl::brand_logo_glsl + glsl::brand_screen_glsl;
  return text;
}

}  // namespace kiln::brand
