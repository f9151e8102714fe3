// Names and entries of the brand layer's host parameters. Each name is also
// the float uniform of the same name in the main shader.
#pragma once

#include <string>
#include <vector>

namespace kiln::brand::param {

inline constexpr const char* kFont = "Font";
inline constexpr const char* kLogo = "Logo";
inline constexpr const char* kLogoPlace = "Logo_Place";
inline constexpr const char* kLogoSize = "Logo_Size";
inline constexpr const char* kLogoX = "Logo_X";
inline constexpr const char* kLogoY = "Logo_Y";
inline constexpr const char* kLogoOpacity = "Logo_Opacity";

inline constexpr const char* kLogoGroup = "Logo";
inline constexpr const char* kTextGroup = "Text";

// File types the "Logo" parameter offers, in this order.
inline const std::vector<std::string>& logoExtensions() {
  static const std::vector<std::string> list = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};
  return list;
}

// "Logo_Place" entries: 0 and 1 draw no screen logo, 2..6 anchor it.
enum LogoPlace {
  kPlaceOff = 0,
  kPlaceWithText = 1,
  kPlaceTopLeft = 2,
  kPlaceTopRight = 3,
  kPlaceBottomLeft = 4,
  kPlaceBottomRight = 5,
  kPlaceCenter = 6,
};
inline const std::vector<std::string>& logoPlaceLabels() {
  static const std::vector<std::string> list = {
      "Off", "With Text", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center"};
  return list;
}

}  // namespace kiln::brand::param
