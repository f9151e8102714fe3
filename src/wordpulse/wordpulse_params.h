// Names and entries of the lyric effect's host parameters, in host order.
// Each name is also the float uniform of the same name in the main shader.
#pragma once

#include <string>
#include <vector>

namespace kiln::wordpulse::param {

inline constexpr const char* kText = "Text";
inline constexpr const char* kFont = "Font";
inline constexpr const char* kBeatsPerWord = "Beats_Per_Word";
inline constexpr const char* kSize = "Size";
inline constexpr const char* kWeight = "Weight";
inline constexpr const char* kPunch = "Punch";
inline constexpr const char* kHue = "Hue";
inline constexpr const char* kSaturation = "Saturation";
inline constexpr const char* kBackground = "Background";
inline constexpr const char* kOutline = "Outline";
inline constexpr const char* kOffset = "Offset";
inline constexpr const char* kYOffset = "Y_Offset";
inline constexpr const char* kMix = "Mix";

// "Font" starts at the first font carried inside the plugin.
inline constexpr int kDefaultFontEntry = 1;

enum BackgroundEntry { kTransparent = 0, kBlack = 1, kWhite = 2, kFlash = 3 };
inline const std::vector<std::string>& backgroundLabels() {
  static const std::vector<std::string> list = {"Transparent", "Black", "White", "Flash B/W"};
  return list;
}

}  // namespace kiln::wordpulse::param
