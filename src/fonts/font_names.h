// Reads the label of each face of a TrueType/OpenType font file (or collection)
// from its naming table. Only the file header, the table directory and the
// naming table are read, never the whole file. Every problem (truncated file,
// bad header, out-of-range offsets or strings) drops the face silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kiln::fonts {

struct NamedFace {
  std::string label;
  int32_t faceIndex = 0;
};

// Faces of a collection beyond this many are ignored.
inline constexpr uint32_t kMaxFacesPerCollection = 8;

// All labelled faces of an open font file of `fileSize` bytes, in file order.
std::vector<NamedFace> readFontFileFaces(std::FILE* file, uint64_t fileSize);

// The label of the face whose table directory starts at `faceOffset`.
std::optional<std::string> readFaceLabel(std::FILE* file, uint64_t fileSize, uint64_t faceOffset);

// The label that a naming table (`length` bytes) gives: the typographic family
// (else the family) and style (else the subfamily), preferring Windows
// English (US) strings, then other Unicode/Windows ones, then Macintosh Roman.
// Nothing when the family is empty or starts with ".".
std::optional<std::string> labelFromNameTable(const unsigned char* table, size_t length);

}  // namespace kiln::fonts
