#include "text/fallback_faces.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "fonts/font_catalogue.h"

namespace kiln::text {

namespace {

bool contains(const std::string& label, const char* word) {
  return label.find(word) != std::string::npos;
}

bool slanted(const std::string& label) {
  return contains(label, "Italic") || contains(label, "Oblique");
}

// Heavier styles first, as the lyric is drawn in heavy letters.
int styleRank(const std::string& label) {
  if (slanted(label)) return 3;
  if (contains(label, "Black") || contains(label, "Bold")) return 0;
  if (contains(label, "Light") || contains(label, "Thin")) return 2;
  return 1;
}

bool startsWithFamily(const std::string& label, const std::string& family) {
  if (label.compare(0, family.size(), family) != 0) return false;
  return label.size() == family.size() || label[family.size()] == ' ';
}

// Letters looked up so far: at most this many are remembered.
constexpr size_t kMaxRememberedLetters = 1 << 16;

}  // namespace

const std::vector<std::string>& preferredFallbackFamilies() {
  // The free families, in this order, on every system: on Windows after the
  // system's own, so that a machine with them installed draws a word as
  // other systems do.
  static const std::vector<std::string> families = [] {
    std::vector<std::string> list;
#if defined(_WIN32)
    list = {"Segoe UI",      "Segoe UI Symbol", "Nirmala UI",      "Leelawadee UI",
            "Yu Gothic",     "Meiryo",          "Microsoft YaHei", "Microsoft JhengHei",
            "Malgun Gothic", "Ebrima",          "Gadugi",          "Arial Unicode MS"};
#endif
    for (const char* family :
         {"Noto Sans", "Noto Naskh Arabic", "Noto Sans Arabic", "Noto Sans Hebrew",
          "Noto Sans Devanagari", "Noto Sans Bengali", "Noto Sans Tamil", "Noto Sans Thai",
          "Noto Sans CJK JP", "Noto Sans JP", "DejaVu Sans", "Droid Sans Fallback"})
      list.emplace_back(family);
    return list;
  }();
  return families;
}

std::vector<size_t> fallbackOrder(const std::vector<fonts::FontEntry>& catalogue,
                                  const std::vector<std::string>& families) {
  std::vector<size_t> order;
  std::vector<bool> taken(catalogue.size(), false);
  const auto take = [&](size_t i) {
    order.push_back(i);
    taken[i] = true;
  };
  // Embedded faces: the fallback face first.
  const std::string fallbackLabel = fallbackEntry().label;
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].data != nullptr && catalogue[i].label == fallbackLabel) take(i);
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].data != nullptr && !taken[i]) take(i);
  // Preferred families, each in its best style first. A longer family name
  // that starts with a shorter one ("Noto Sans Arabic", "Noto Sans") is left
  // to its own entry of the list.
  for (const std::string& family : families) {
    std::vector<size_t> members;
    for (size_t i = 0; i < catalogue.size(); ++i) {
      if (taken[i] || catalogue[i].path.empty() || !startsWithFamily(catalogue[i].label, family))
        continue;
      const bool longer = std::any_of(families.begin(), families.end(), [&](const std::string& f) {
        return f.size() > family.size() && startsWithFamily(catalogue[i].label, f);
      });
      if (!longer) members.push_back(i);
    }
    std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
      return styleRank(catalogue[a].label) < styleRank(catalogue[b].label);
    });
    for (size_t i : members) take(i);
  }
  size_t others = 0;
  for (size_t i = 0; i < catalogue.size() && others < kMaxOtherFallbackFaces; ++i) {
    if (taken[i] || catalogue[i].path.empty() || slanted(catalogue[i].label)) continue;
    take(i);
    ++others;
  }
  return order;
}

const FontFace* fallbackFaceFor(char32_t cp) {
  static std::mutex mutex;
  static std::unordered_map<char32_t, const FontFace*> found;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = found.find(cp);
    if (it != found.end()) return it->second;
  }
  static const std::vector<size_t> order =
      fallbackOrder(fonts::fontCatalogue(), preferredFallbackFamilies());
  const std::vector<fonts::FontEntry>& catalogue = fonts::fontCatalogue();
  const FontFace* face = nullptr;
  for (size_t i : order) {
    const FontFace* candidate = faceFor(catalogue[i]);
    if (!candidate->loaded) continue;
    const int glyph = glyphIndexOf(*candidate, cp);
    if (glyph != 0 && glyphDrawable(*candidate, glyph)) {
      face = candidate;
      break;
    }
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (found.size() < kMaxRememberedLetters) found.emplace(cp, face);
  return face;
}

}  // namespace kiln::text
