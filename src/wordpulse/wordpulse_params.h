// The lyric effect's host parameters, in declaration (and host) order. Each
// name is also the float uniform of the same name in the main shader.
#pragma once

#include <cstddef>
#include <iterator>

#include "ffgl/param_table.h"
#include "wordpulse/word_layout.h"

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

enum BackgroundEntry { kTransparent = 0, kBlack = 1, kWhite = 2, kFlash = 3 };
inline constexpr const char* kBackgroundLabels[] = {"Transparent", "Black", "White", "Flash B/W"};

// Positions in kTable.
enum class Id {
  Text,
  Font,
  BeatsPerWord,
  Size,
  Weight,
  Punch,
  Hue,
  Saturation,
  Background,
  Outline,
  Offset,
  YOffset,
  Mix,
  Count
};

// "Font" takes its entries from the font catalogue and starts at the first
// font carried inside the plugin (entry 1), or at the last entry of a
// shorter list.
inline constexpr ffglqs::ParamRow kTable[] = {
    ffglqs::TextRow(kText, kDefaultLyric),
    ffglqs::OptionRow(kFont, {}, 1),
    ffglqs::RangeRow(kBeatsPerWord, 2.0f, 1.0f, 8.0f),
    ffglqs::RangeRow(kSize, 1.0f, 0.3f, 1.6f),
    ffglqs::RangeRow(kWeight, 1.0f, 0.0f, 1.0f),
    ffglqs::RangeRow(kPunch, 0.6f, 0.0f, 1.0f),
    ffglqs::RangeRow(kHue, 0.0f, 0.0f, 1.0f),
    ffglqs::RangeRow(kSaturation, 1.0f, 0.0f, 1.0f),
    ffglqs::OptionRow(kBackground, kBackgroundLabels, kTransparent),
    ffglqs::RangeRow(kOutline, 0.8f, 0.0f, 1.0f),
    ffglqs::RangeRow(kOffset, 0.012f, 0.0f, 0.05f),
    ffglqs::RangeRow(kYOffset, 0.0f, -0.3f, 0.3f),
    ffglqs::RangeRow(kMix, 1.0f, 0.0f, 1.0f),
};
static_assert(std::size(kTable) == static_cast<size_t>(Id::Count));

constexpr const ffglqs::ParamRow& row(Id id) { return kTable[static_cast<size_t>(id)]; }

}  // namespace kiln::wordpulse::param
