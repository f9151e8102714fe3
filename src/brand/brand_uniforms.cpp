/*
 * Packs line and logo values into groups of four floats, in the component order the shader reads.
 */
#include "brand/brand_uniforms.h"

#include <cmath>

namespace kiln::brand {

std::array<float, 4> brandRowEntry(int row, float width) {
  constexpr float stripHeight = static_cast<float>(kBrandRowHeight * kMaxBrandLines);
  // Row 2 drawn 512 wide gives 512/2048 = 0.25, 128/1024 = 0.125, 192/1024 = 0.1875 and 512/64 =
  // 8.
  return {width < 1.0f ? 1.0f / kBrandStripWidth : width / kBrandStripWidth,
          static_cast<float>(row * kBrandRowHeight) / stripHeight,
          static_cast<float>(row * kBrandRowHeight + kBrandRowHeight) / stripHeight,
          width > 0.0f ? width / kBrandRowHeight : 0.0f};
}

std::array<float, 4> brandLogoInfo(bool hasLogo, float aspect, const LogoSettings& s) {
  return {hasLogo ? 1.0f : 0.0f, aspect, static_cast<float>(std::lround(s.place)), s.opacity};
}

std::array<float, 4> brandLogoPos(int32_t texHeight, const LogoSettings& s) {
  return {s.x, s.y, s.size, static_cast<float>(texHeight)};
}

}  // namespace kiln::brand
