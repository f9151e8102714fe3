// The shared GLSL library ("KilnFX common") that every effect shader of the
// family includes ahead of the effect's own code.
#pragma once

#include <string_view>

namespace kiln::fields {

// The library text, in source order. Valid for the life of the process.
std::string_view commonLibrary();

}  // namespace kiln::fields
