/*
 * Builds the font list in two parts: fixed entries first, then faces scanned from disk. The scan
 * walks each root recursively, filters by extension and size, and collects labels into a separate
 * list that is sorted, stripped of repeats and appended. Because the fixed entries stay in front,
 * their indices don't depend on the machine, while those of scanned faces do.
 */
#include "fonts/font_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "fonts/embedded_fonts.h"
#include "fonts/font_names.h"
#include "platform/platform.h"

namespace kiln::fonts {

namespace {

bool hasFontExtension(const std::string& name) {
  // A name that is nothing but an extension, such as ".ttf", is turned away too.
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

void scanFontFile(const std::string& path, std::vector<FontEntry>& list) {
  const auto status = platform::fileStatus(path);
  // The size cap also keeps the offsets that the name reader seeks to within a long.
  if (!status || status->isDirectory || status->size > kMaxScannedFileBytes) return;
  std::FILE* file = platform::openFile(path, "rb");
  if (!file) return;
  for (NamedFace& face : readFontFileFaces(file, status->size)) {
    FontEntry entry;
    entry.label = std::move(face.label);
    entry.path = path;
    entry.faceIndex = face.faceIndex;
    list.push_back(std::move(entry));
  }
  std::fclose(file);
}

}  // namespace

void scanFontFolder(const std::string& folder, std::vector<FontEntry>& list, int depth) {
  // Depths 0 to 3 are scanned. The face limit is tested only here, so a folder already begun is
  // finished and the list can end up longer than the limit.
  if (depth >= kMaxScanDepth || list.size() > kMaxScannedFaces) return;
  const std::string sep = platform::pathSeparator();
  for (const platform::DirEntry& item : platform::listDirectory(folder)) {
    const std::string path = folder + sep + item.name;
    if (item.isDirectory) {
      scanFontFolder(path, list, depth + 1);
    } else if (hasFontExtension(item.name)) {
      scanFontFile(path, list);
    }
  }
}

FontEntry embeddedEntry(size_t i) {
  // Throws std::out_of_range for an index past the last family. The entry points at the
  // compiled-in bytes and doesn't own them.
  const EmbeddedFont& font = embeddedFonts().at(i);
  FontEntry entry;
  entry.label = std::string(font.family) + kEmbeddedSuffix;
  entry.data = font.data;
  entry.dataSize = font.size;
  return entry;
}

std::vector<FontEntry> fixedEntries() {
  std::vector<FontEntry> entries;
  FontEntry pixel;
  pixel.label = kPixelFontLabel;
  entries.push_back(std::move(pixel));
  for (size_t i = 0; i < kEmbeddedFontCount; ++i) entries.push_back(embeddedEntry(i));
  return entries;
}

std::vector<FontEntry> buildCatalogue(const std::vector<std::string>& fontRoots) {
  std::vector<FontEntry> catalogue = fixedEntries();
  std::vector<FontEntry> scanned;
  for (const std::string& root : fontRoots) scanFontFolder(root, scanned, 0);
  std::sort(scanned.begin(), scanned.end(),
            [](const FontEntry& a, const FontEntry& b) { return a.label < b.label; });
  // Sorting has put equal labels side by side, so comparing with the last one kept is enough: A,
  // A, B gives A, B. The pointer is to the catalogue's string because the scanned one has been
  // moved from, and it is set anew after each push_back, which may move the storage.
  const std::string* previous = nullptr;
  for (FontEntry& entry : scanned) {
    if (catalogue.size() >= kMaxCatalogueEntries) break;
    if (previous && *previous == entry.label) continue;
    catalogue.push_back(std::move(entry));
    previous = &catalogue.back().label;
  }
  return catalogue;
}

std::vector<std::string> systemFontRoots() {
  std::vector<std::string> roots;
#ifdef _WIN32
  roots.push_back(platform::getEnv("WINDIR").value_or("C:\\Windows") + "\\Fonts");
  if (const auto local = platform::getEnv("LOCALAPPDATA")) {
    roots.push_back(*local + "\\Microsoft\\Windows\\Fonts");
  }
#else
  roots.push_back("/usr/share/fonts");
  roots.push_back("/usr/local/share/fonts");
  // An empty HOME would turn these into folders at the file system root.
  if (const auto home = platform::getEnv("HOME"); home && !home->empty()) {
    roots.push_back(*home + "/.local/share/fonts");
    roots.push_back(*home + "/.fonts");
  }
#endif
  return roots;
}

const std::vector<FontEntry>& fontCatalogue() {
  static std::once_flag once;
  static std::vector<FontEntry> catalogue;
  std::call_once(once, [] { catalogue = buildCatalogue(systemFontRoots()); });
  return catalogue;
}

size_t resolveFontIndex(double value, size_t count) {
  if (count == 0 || !(value > 0.0)) return 0;  // NaN lands here too
  const double rounded = std::round(value);
  if (rounded <= 0.0) return 0;
  // Compared as doubles before the cast, since casting an out-of-range double is undefined. With 9
  // fonts, 2.5 gives 3, and 20 or infinity gives 8.
  if (rounded >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<size_t>(rounded);
}

}  // namespace kiln::fonts
