// Fonts rebuilt from a real TrueType face with some glyph outlines replaced:
// composite glyphs of every record form, and the damaged composites that
// once crashed or hung the reader (cycles hidden behind point-matched
// components, a walk past the end of the data, a huge fan-out).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiln::fonts::testing {

// One component record of a composite glyph. `flags` are the record's own
// (0x0001 word arguments, 0x0002 x/y offsets rather than matched points,
// 0x0008 scale, 0x0040 x/y scale, 0x0080 2x2); the "more components" flag
// (0x0020) is set by compositeGlyph on every record but the last.
struct Component {
  uint16_t flags = 0x0002;
  int glyph = 0;
  int arg1 = 0, arg2 = 0;          // words or bytes, as flag 0x0001 says
  std::vector<int16_t> transform;  // 1, 2 or 4 F2Dot14 values, as the flags say
};

// The glyf record of a composite glyph (bounding box 0, 0, 1000, 1000).
std::string compositeGlyph(const std::vector<Component>& components);

struct Rebuild {
  std::map<int, std::string> outlines;  // glyph index -> replacement glyf record
  std::string nameTable;                // replaces "name" when not empty
  // Keep only the tables the rasteriser reads and only the outlines of these
  // glyphs (and the replaced ones): a small font of a few kilobytes.
  bool subset = false;
  std::vector<int> keep;
};

// `font` (a single-face TrueType file) rebuilt: long glyph locations, the
// glyf table last in the file, each replaced outline in place of the old one.
// `trailing` bytes of the file are cut off after the rebuild, so the last
// glyph's record can end exactly where the data ends.
std::string rebuildFont(const std::string& font, const Rebuild& rebuild, size_t trailing = 0);

// The glyph `cp` maps to in `font`'s character map (format 4), 0 when none.
int glyphOf(const std::string& font, uint32_t cp);

// The damaged outlines, each built from `font` with 'A' replaced (and more
// glyphs for the fan-out and the mutual cycle).
enum class DamagedOutline {
  kSelfCycle,              // A is a component of itself
  kMutualCycle,            // A holds B, B holds A
  kMatchedPointSelfCycle,  // a point-matched component whose arguments, if not
                           // skipped, read as a record holding A again
  kMatchedPointPastData,   // the same misreading walks past the end of the data
  kFanOut,                 // 16 components of 16 components, 8 levels deep
  kManyPoints,             // one contour of 30,000 points (all at the origin)
};
struct DamagedCase {
  const char* name;
  DamagedOutline kind;
};
const std::vector<DamagedCase>& damagedCases();

// `subset` keeps only the tables and outlines the damage needs (a few KB).
std::string damagedFont(const std::string& font, DamagedOutline kind,
                        const std::string& nameTable = "", bool subset = false);

// A subset of `font` that keeps its first `composites` composite glyphs and
// the glyphs they are made of (a small font full of real composites).
std::string compositeSubset(const std::string& font, size_t composites);

// A well-formed font whose 'A' is a composite of B and C in every record form
// (x/y offsets in bytes and words, matched points in bytes and words, scale,
// x/y scale, 2x2), for seeds and for the reader's own test.
std::string everyComponentForm(const std::string& font, bool subset);

// The "name" table of a face file ("" when it has none).
std::string nameTableOf(const std::string& font);

}  // namespace kiln::fonts::testing
