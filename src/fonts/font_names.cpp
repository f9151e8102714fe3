/*
 * Turns font file bytes into labels in three stages. readFontFileFaces finds where each face
 * starts, readFaceLabel follows that face's table directory to its naming table, and
 * labelFromNameTable picks the best strings from it. Counts, offsets and lengths come from the
 * file, so they are checked against fixed caps or the real size before they are used to allocate
 * or read. The file position is set by each read, so the stages share no state beyond the open
 * file.
 */
#include "fonts/font_names.h"

#include <array>
#include <utility>

namespace kiln::fonts {

namespace {

constexpr uint32_t kMaxNameTableBytes = 1u << 20;
constexpr int kMaxTables = 80;

uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Each byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads exactly `count` bytes at `offset`; false on a short read or an offset
// past the end of the file.
bool readAt(std::FILE* file, uint64_t fileSize, uint64_t offset, unsigned char* out, size_t count) {
  // Subtracting after the first test avoids the wrap that offset + count could have. In a 100-byte
  // file, 12 bytes at offset 90 fail because only 10 are left.
  if (offset > fileSize || count > fileSize - offset) return false;
  // Offsets here stay below the 64 MiB file cap, well inside a long.
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, file) == count;
}

// Writes one UTF-16 unit as one to three bytes: 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, uint32_t unit) {
  if (unit < 0x80) {
    out.push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    // Surrogate halves are written one by one, as their own 3-byte forms.
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

// Index into the kept-name slots for the name ids that make a label.
int slotOf(uint16_t nameId) {
  switch (nameId) {
    case 1:
      return 0;  // family
    case 2:
      return 1;  // subfamily
    case 16:
      return 2;  // typographic family
    case 17:
      return 3;  // typographic subfamily
    default:
      return -1;
  }
}

}  // namespace

std::optional<std::string> labelFromNameTable(const unsigned char* table, size_t length) {
  std::array<std::string, 4> names;
  std::array<int, 4> scores{};
  if (length > 17) {
    const uint32_t count = be16(table + 2);
    const uint32_t storage = be16(table + 4);
    // Records of 12 bytes start at byte 6, so the last byte of record i is at 17 + 12 * i and must
    // lie inside the table. A length of 30 has room for exactly two records, whatever count says.
    for (uint32_t i = 0; i < count && 17 + 12 * size_t{i} < length; ++i) {
      const unsigned char* rec = table + 6 + 12 * size_t{i};
      const uint16_t platformId = be16(rec);
      const uint16_t encoding = be16(rec + 2);
      const uint16_t language = be16(rec + 4);
      const int slot = slotOf(be16(rec + 6));
      const uint32_t strLength = be16(rec + 8);
      const uint32_t strOffset = be16(rec + 10);
      if (slot < 0 || size_t{storage} + strOffset + strLength > length) continue;
      const unsigned char* str = table + storage + strOffset;

      std::string text;
      int score = 0;
      if (platformId == 0 || platformId == 3) {
        // Strings are big-endian 16-bit units; an odd last byte is ignored.
        for (uint32_t k = 0; k + 1 < strLength; k += 2) appendUtf8(text, be16(str + k));
        score = (platformId == 3 && language == 0x0409) ? 3 : 2;
      } else if (platformId == 1 && encoding == 0 && strLength > 0) {
        for (uint32_t k = 0; k < strLength; ++k) {
          text.push_back(str[k] >= 0x80 ? '?' : static_cast<char>(str[k]));
        }
        score = 1;
      } else {
        continue;
      }
      // The strict comparison keeps the first of equally good strings, and an empty one never
      // displaces a name already found.
      if (!text.empty() && score > scores[slot]) {
        names[slot] = std::move(text);
        scores[slot] = score;
      }
    }
  }
  // Family and style fall back separately. Typographic names "Foo" and "Light" give "Foo Light"
  // even when the plain family is "Foo Light" and its subfamily "Regular"; a style of "Regular"
  // gives just "Foo".
  const std::string& family = !names[2].empty() ? names[2] : names[0];
  const std::string& style = !names[3].empty() ? names[3] : names[1];
  if (family.empty() || family[0] == '.') return std::nullopt;
  if (style.empty() || style == "Regular" || style == "Book") return family;
  return family + " " + style;
}

std::optional<std::string> readFaceLabel(std::FILE* file, uint64_t fileSize, uint64_t faceOffset) {
  unsigned char header[12];
  if (!readAt(file, fileSize, faceOffset, header, sizeof header)) return std::nullopt;
  const int tableCount = be16(header + 4);
  if (tableCount < 1 || tableCount > kMaxTables) return std::nullopt;

  std::vector<unsigned char> records(static_cast<size_t>(tableCount) * 16);
  if (!readAt(file, fileSize, faceOffset + 12, records.data(), records.size())) {
    return std::nullopt;
  }
  const unsigned char* name = nullptr;
  for (int t = 0; t < tableCount; ++t) {
    const unsigned char* rec = records.data() + 16 * t;
    if (rec[0] == 'n' && rec[1] == 'a' && rec[2] == 'm' && rec[3] == 'e') name = rec;
  }
  if (!name) return std::nullopt;
  // A directory record is a tag, a checksum, an offset and a length, four bytes each. The offset
  // counts from the start of the file, even within a collection, so faceOffset is not added.
  const uint32_t offset = be32(name + 8);
  const uint32_t length = be32(name + 12);
  if (length == 0 || length > kMaxNameTableBytes) return std::nullopt;
  std::vector<unsigned char> table(length);
  if (!readAt(file, fileSize, offset, table.data(), table.size())) return std::nullopt;
  return labelFromNameTable(table.data(), table.size());
}

std::vector<NamedFace> readFontFileFaces(std::FILE* file, uint64_t fileSize) {
  std::vector<NamedFace> faces;
  unsigned char header[12];
  if (!readAt(file, fileSize, 0, header, sizeof header)) return faces;

  std::vector<uint64_t> offsets;
  if (header[0] == 't' && header[1] == 't' && header[2] == 'c' && header[3] == 'f') {
    uint32_t count = be32(header + 8);
    if (count > kMaxFacesPerCollection) count = kMaxFacesPerCollection;
    std::vector<unsigned char> raw(size_t{count} * 4);
    if (count > 0 && !readAt(file, fileSize, 12, raw.data(), raw.size())) return faces;
    // Each entry is the file offset of one face's table directory.
    for (uint32_t i = 0; i < count; ++i) offsets.push_back(be32(raw.data() + 4 * i));
  } else {
    offsets.push_back(0);
  }
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (auto label = readFaceLabel(file, fileSize, offsets[i])) {
      // The index is the face's position in the file, not in the result: if the second of three
      // faces has no label, the others keep 0 and 2.
      faces.push_back({std::move(*label), static_cast<int32_t>(i)});
    }
  }
  return faces;
}

}  // namespace kiln::fonts
