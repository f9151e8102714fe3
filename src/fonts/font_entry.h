// One selectable font of the "Font" option list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiln::fonts {

// Three kinds: the built-in pixel font (no path, no data), a font compiled
// into the plugin (data set) and a font file on disk (path set).
struct FontEntry {
  std::string label;                    // shown in the option list; sort and de-dup key (UTF-8)
  std::string path;                     // font file of a system font (UTF-8); empty otherwise
  int32_t faceIndex = 0;                // face inside a collection file; 0 otherwise
  const unsigned char* data = nullptr;  // compiled-in font image, or null
  size_t dataSize = 0;                  // bytes at `data`; 0 when null

  bool isPixelFont() const { return data == nullptr && path.empty(); }
};

}  // namespace kiln::fonts
