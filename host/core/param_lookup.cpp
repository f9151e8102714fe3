/*
 * Finds the parameter a typed name stands for and ranks words by closeness for messages. Both
 * compare through folded(), which removes differences of case and of space against underscore.
 * Results depend on the arguments alone.
 */
#include "host/core/param_lookup.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace kiln::host {
namespace {

std::string folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Keeps one row of the Levenshtein table: after round i, row[j] is the cost of turning the first i
// bytes of a into the first j of b. "cat" and "cut" give 1.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as the next column needs it as its diagonal.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

// Each pass covers the whole list before a looser one starts, so a later exact name beats an
// earlier loose match. The result points into `parameters`.
const ParameterInfo* resolveParameter(const std::vector<ParameterInfo>& parameters,
                                      const std::string& name) {
  for (const ParameterInfo& p : parameters) {
    if (p.name == name) return &p;
  }
  for (const ParameterInfo& p : parameters) {
    if (p.displayName == name) return &p;
  }
  const std::string key = folded(name);
  for (const ParameterInfo& p : parameters) {
    if (folded(p.name) == key || folded(p.displayName) == key) return &p;
  }
  return nullptr;
}

std::vector<std::string> nearestWords(const std::vector<std::string>& candidates,
                                      const std::string& text, size_t count) {
  const std::string key = folded(text);
  std::vector<std::pair<size_t, size_t>> ranked;  // (distance, candidate index)
  for (size_t i = 0; i < candidates.size(); ++i) {
    ranked.emplace_back(editDistance(key, folded(candidates[i])), i);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (size_t i = 0; i < ranked.size() && out.size() < count; ++i) {
    out.push_back(candidates[ranked[i].second]);
  }
  return out;
}

std::string joinWords(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? ", " : "") + words[i];
  return out;
}

}  // namespace kiln::host
