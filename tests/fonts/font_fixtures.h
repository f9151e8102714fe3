// Builders for small synthetic font files: just a table directory and a
// naming table, which is all the catalogue scan reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scoped.h"

namespace kiln::fonts::testing {

struct NameRecord {
  uint16_t platform;
  uint16_t encoding;
  uint16_t language;
  uint16_t nameId;
  std::string bytes;  // already encoded
};

std::string utf16be(const std::u16string& text);

// A Windows English (US) record of `text` (ASCII or UTF-16 via u"").
NameRecord windowsName(uint16_t nameId, const std::u16string& text, uint16_t language = 0x0409);
NameRecord unicodeName(uint16_t nameId, const std::u16string& text);
NameRecord macName(uint16_t nameId, const std::string& bytes);

// Family (id 1) and subfamily (id 2) as Windows English (US) names.
std::vector<NameRecord> familyStyle(const std::u16string& family, const std::u16string& style);

// A single-face font whose only table is "name".
std::string makeFace(const std::vector<NameRecord>& names);
// A collection ("ttcf") of faces.
std::string makeCollection(const std::vector<std::vector<NameRecord>>& faces);

void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Temporary folders are the shared test helper's.
using kiln::testing::TempDir;

// Folder of the fetched embedded fonts (the build's KILN_FONTS_DIR).
std::filesystem::path fetchedFontsDir();

}  // namespace kiln::fonts::testing
