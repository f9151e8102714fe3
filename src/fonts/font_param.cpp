/*
 * Feeds the catalogue's labels to the option in unchanged order, so that an option value and a
 * catalogue index mean the same font.
 */
#include "fonts/font_param.h"

#include <algorithm>

#include "fonts/font_catalogue.h"

namespace kiln::fonts {

std::vector<std::string> fontOptionLabels() {
  const auto& catalogue = fontCatalogue();
  std::vector<std::string> labels;
  labels.reserve(catalogue.size());
  for (const auto& entry : catalogue) labels.push_back(entry.label);
  return labels;
}

int fontDefaultEntry(int wanted, size_t count) {
  if (count == 0) return 0;
  // With 9 fonts, 12 becomes 8 and -1 becomes 0.
  return std::max(0, std::min(wanted, static_cast<int>(count) - 1));
}

std::shared_ptr<ffglqs::Param> makeFontOption(const ffglqs::ParamRow& row, int wanted) {
  std::vector<std::string> labels = fontOptionLabels();
  const int entry = fontDefaultEntry(wanted, labels.size());
  return ffglqs::MakeOption(row, std::move(labels), entry);
}

}  // namespace kiln::fonts
