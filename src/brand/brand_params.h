// The brand layer's host parameters, in declaration order. Each name is also
// the float uniform of the same name in the main shader.
#pragma once

#include <cstddef>
#include <iterator>

#include "ffgl/param_table.h"

namespace kiln::brand::param {

inline constexpr const char* kLogo = "Logo";
inline constexpr const char* kLogoPlace = "Logo_Place";
inline constexpr const char* kLogoSize = "Logo_Size";
inline constexpr const char* kLogoX = "Logo_X";
inline constexpr const char* kLogoY = "Logo_Y";
inline constexpr const char* kLogoOpacity = "Logo_Opacity";

inline constexpr const char* kLogoGroup = "Logo";
inline constexpr const char* kTextGroup = "Text";

// File types the "Logo" parameter offers, in this order.
inline constexpr const char* kLogoExtensions[] = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};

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
inline constexpr const char* kLogoPlaceLabels[] = {
    "Off", "With Text", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center"};

// Positions in kTable.
enum class Id { Logo, LogoPlace, LogoSize, LogoX, LogoY, LogoOpacity, Count };

// The default of "Logo_Place" is the effect's choice at registration. The
// defaults given here are the readings when a parameter is absent. (A
// "Font" option, fonts/font_param.h, is added before them when the effect
// asks for one and has none of its own.)
inline constexpr ffglqs::ParamRow kTable[] = {
    ffglqs::FileRow(kLogo, kLogoExtensions, kLogoGroup),
    ffglqs::OptionRow(kLogoPlace, kLogoPlaceLabels, kPlaceOff, kLogoGroup),
    ffglqs::RangeRow(kLogoSize, 1.0f, 0.1f, 4.0f, kLogoGroup),
    ffglqs::RangeRow(kLogoX, 0.0f, -0.5f, 0.5f, kLogoGroup),
    ffglqs::RangeRow(kLogoY, 0.0f, -0.5f, 0.5f, kLogoGroup),
    ffglqs::RangeRow(kLogoOpacity, 1.0f, 0.0f, 1.0f, kLogoGroup),
};
static_assert(std::size(kTable) == static_cast<size_t>(Id::Count));

constexpr const ffglqs::ParamRow& row(Id id) { return kTable[static_cast<size_t>(id)]; }

}  // namespace kiln::brand::param
