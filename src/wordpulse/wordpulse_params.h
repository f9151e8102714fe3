// The lyric effect's host parameters, in declaration (and host) order. Each
// name is also the float uniform of the same name in the main shader.
#pragma once

#include <cstddef>
#include <iterator>

#include "ffgl/param_table.h"
#include "fonts/font_param.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse::param {

inline constexpr const char* kText = "Text";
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

// "Font" starts at the first font carried inside the plugin (entry 1), or at
// the last entry of a shorter list.
inline constexpr ffglqs::ParamRow kTable[] = {
    ffglqs::TextRow(kText, kDefaultLyric),
    fonts::fontRow(1),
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

// The cue controls: after every framework parameter, at the end of the
// list, in their own group.
inline constexpr const char* kCueGroup = "Cue";
inline constexpr const char* kRestart = "Restart";
inline constexpr const char* kNextLine = "Next_Line";
inline constexpr const char* kPreviousLine = "Previous_Line";
inline constexpr const char* kHold = "Hold";
inline constexpr const char* kGoToLine = "Go_To_Line";
inline constexpr const char* kLyricsFile = "Lyrics_File";
inline constexpr const char* kTiming = "Timing";
inline constexpr const char* kSongOffset = "Song_Offset";

// Entries of "Timing", in the order of the Timing enum (lyric_cursor.h).
inline constexpr const char* kTimingLabels[] = {"Beat", "Song Time", "Song Time on Beat"};
inline constexpr const char* kLyricsFileExtensions[] = {"lrc", "txt"};

enum class CueId {
  Restart,
  NextLine,
  PreviousLine,
  Hold,
  GoToLine,
  LyricsFile,
  Timing,
  SongOffset,
  Count
};

inline constexpr ffglqs::ParamRow kCueTable[] = {
    ffglqs::EventRow(kRestart, kCueGroup),
    ffglqs::EventRow(kNextLine, kCueGroup),
    ffglqs::EventRow(kPreviousLine, kCueGroup),
    ffglqs::BooleanRow(kHold, false, kCueGroup),
    ffglqs::RangeRow(kGoToLine, 0.0f, 0.0f, 127.0f, kCueGroup),
    ffglqs::FileRow(kLyricsFile, kLyricsFileExtensions, kCueGroup),
    ffglqs::OptionRow(kTiming, kTimingLabels, 0, kCueGroup),
    ffglqs::RangeRow(kSongOffset, 0.0f, -10.0f, 10.0f, kCueGroup),
};
static_assert(std::size(kCueTable) == static_cast<size_t>(CueId::Count));

constexpr const ffglqs::ParamRow& row(CueId id) { return kCueTable[static_cast<size_t>(id)]; }

// After the cue controls: the letter case of real-font words. Entries in the
// order of text::LetterCase; the pixel font has capitals only.
inline constexpr const char* kLetterCase = "Letter_Case";
inline constexpr const char* kLetterCaseLabels[] = {"Upper", "As Written", "Lower"};
inline constexpr ffglqs::ParamRow kLetterCaseTable[] = {
    ffglqs::OptionRow(kLetterCase, kLetterCaseLabels, 0),
};

}  // namespace kiln::wordpulse::param
