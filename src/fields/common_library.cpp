/*
 * Joins two embedded GLSL texts once; the static string keeps the returned view valid.
 */
#include "fields/common_library.h"

#include <string>

#include "kiln_glsl_common_embedded.h"

namespace kiln::fields {

std::string_view commonLibrary() {
  static const std::string text = std::string(glsl::common_glsl) + glsl::common_3d_glsl;
  return text;
}

}  // namespace kiln::fields
