// The "Font" option, declared here once for every table that offers one
// (the lyric effect's; the brand layer's when its effect has none): its
// entries are the font catalogue's labels, in catalogue order, and its value
// is an index into the catalogue (resolveFontIndex).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/param_table.h"

namespace kiln::fonts {

inline constexpr const char* kFontParam = "Font";

// The table row of a "Font" option starting at `defaultEntry`; its entries
// are filled in when it is made (makeFontOption).
constexpr ffglqs::ParamRow fontRow(int defaultEntry, const char* group = "") {
  return ffglqs::OptionRow(kFontParam, {}, defaultEntry, group);
}

// The catalogue's labels, in its order.
std::vector<std::string> fontOptionLabels();

// `wanted` kept within the entries of a list of `count` fonts (0 when empty).
int fontDefaultEntry(int wanted, size_t count);

// The "Font" option of `row` with the catalogue's entries, starting at
// `wanted` kept within them.
std::shared_ptr<ffglqs::Param> makeFontOption(const ffglqs::ParamRow& row, int wanted);

}  // namespace kiln::fonts
