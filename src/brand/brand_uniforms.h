// Packing of the brand uniforms that the brand GLSL section reads. Pure CPU.
#pragma once

#include <array>
#include <cstdint>

#include "brand/brand_params.h"

namespace kiln::brand {

inline constexpr int kMaxBrandLines = 16;
inline constexpr int kBrandStripWidth = 2048;
inline constexpr int kBrandRowHeight = 64;

// brandRow entry of a line drawn `width` pixels wide into row `row`: used
// texture width (1/2048 for an empty line), the row's top and bottom v, and
// the length in line heights (0 for an empty line).
std::array<float, 4> brandRowEntry(int row, float width);

// The logo parameters as read this frame (the table's defaults stand in for
// missing ones).
struct LogoSettings {
  // "Logo_Place", rounded half away from zero
  float place = param::row(param::Id::LogoPlace).defaultValue;
  float size = param::row(param::Id::LogoSize).defaultValue;
  float x = param::row(param::Id::LogoX).defaultValue;
  float y = param::row(param::Id::LogoY).defaultValue;
  float opacity = param::row(param::Id::LogoOpacity).defaultValue;
};

// brandLogoInfo: loaded flag, aspect, placement, opacity.
std::array<float, 4> brandLogoInfo(bool hasLogo, float aspect, const LogoSettings& s);
// brandLogoPos: offset x and y, size, texture height in texels.
std::array<float, 4> brandLogoPos(int32_t texHeight, const LogoSettings& s);

}  // namespace kiln::brand
