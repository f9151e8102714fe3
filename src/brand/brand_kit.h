// The brand section of the shared GLSL library: brand uniforms, text-line and
// logo helpers for an effect's own shader, and brandScreen, which the
// section names as the framework's screen layer (FX_SCREEN_LAYER): the main
// wrapper applies it last.
#pragma once

#include <string_view>

namespace kiln::brand {

// The section text, in source order. Valid for the life of the process.
std::string_view brandKitSource();

}  // namespace kiln::brand
