// Packing of the brand uniforms that the brand GLSL section reads. Pure CPU.
#pragma once

#include <array>
#include <cstdint>

namespace kiln::brand {

inline constexpr int kMaxBrandLines = 16;
inline constexpr int kBrandStripWidth = 2048;
inline constexpr int kBrandRowHeight = 64;
inline constexpr int kBrandTextUnit = 14;

// brandRow entry of a line drawn `width` pixels wide into row `row`: used
// texture width (1/2048 for an empty line), the row's top and bottom v, and
// the length in line heights (0 for an empty line).
std::array<float, 4> brandRowEntry(int row, float width);

// The logo parameters as read this frame (defaults stand in for missing ones).
struct LogoSettings {
  float place = 0;  // "Logo_Place", rounded half away from zero
  float size = 1;
  float x = 0;
  float y = 0;
  float opacity = 1;
};

// brandLogoInfo: loaded flag, aspect, placement, opacity.
std::array<float, 4> brandLogoInfo(bool hasLogo, float aspect, const LogoSettings& s);
// brandLogoPos: offset x and y, size, texture height in texels.
std::array<float, 4> brandLogoPos(int32_t texHeight, const LogoSettings& s);

}  // namespace kiln::brand
