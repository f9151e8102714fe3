/*
 * Builds font files in memory as byte strings, with all numbers big-endian as the font format
 * requires. Name records are encoded first, then packed into a naming table, then wrapped in a
 * one-table face, either alone or inside a collection. Table offsets count from the start of the
 * whole file, so a face has to know its final position before it is built.
 */
#include "font_fixtures.h"

#include <fstream>

namespace kiln::fonts::testing {

namespace {

// Only the low 16 bits are written; anything above them is dropped.
void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

std::string nameTable(const std::vector<NameRecord>& names) {
  std::string table, storage;
  put16(table, 0);
  put16(table, static_cast<uint32_t>(names.size()));
  // Start of the string storage: a 6-byte header plus 12 bytes per record, so 30 for two names.
  put16(table, static_cast<uint32_t>(6 + 12 * names.size()));
  for (const NameRecord& n : names) {
    put16(table, n.platform);
    put16(table, n.encoding);
    put16(table, n.language);
    put16(table, n.nameId);
    put16(table, static_cast<uint32_t>(n.bytes.size()));
    // Taken before the string is appended, so it is the string's own start, counted from the
    // beginning of the storage.
    put16(table, static_cast<uint32_t>(storage.size()));
    storage += n.bytes;
  }
  return table + storage;
}

// A face whose table directory sits at `base` within the final file.
std::string faceAt(const std::vector<NameRecord>& names, uint32_t base) {
  const std::string table = nameTable(names);
  std::string out;
  put32(out, 0x00010000);
  put16(out, 1);  // one table
  put16(out, 16);
  put16(out, 0);
  put16(out, 0);
  out += "name";
  put32(out, 0);               // checksum (not checked)
  // The table follows the 12-byte header and its single 16-byte directory record. For a face at 20
  // in a collection this gives 48.
  put32(out, base + 12 + 16);  // from the start of the file
  put32(out, static_cast<uint32_t>(table.size()));
  return out + table;
}

}  // namespace

std::string utf16be(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) put16(out, c);
  return out;
}

NameRecord windowsName(uint16_t nameId, const std::u16string& text, uint16_t language) {
  return {3, 1, language, nameId, utf16be(text)};
}
NameRecord unicodeName(uint16_t nameId, const std::u16string& text) {
  return {0, 3, 0, nameId, utf16be(text)};
}
NameRecord macName(uint16_t nameId, const std::string& bytes) { return {1, 0, 0, nameId, bytes}; }

std::vector<NameRecord> familyStyle(const std::u16string& family, const std::u16string& style) {
  return {windowsName(1, family), windowsName(2, style)};
}

std::string makeFace(const std::vector<NameRecord>& names) { return faceAt(names, 0); }

std::string makeCollection(const std::vector<std::vector<NameRecord>>& faces) {
  std::string out = "ttcf";
  put32(out, 0x00010000);
  put32(out, static_cast<uint32_t>(faces.size()));
  std::vector<std::string> bodies;
  // The first face follows the 12-byte collection header and one 4-byte offset per face: 20 for
  // two faces.
  uint32_t offset = static_cast<uint32_t>(12 + 4 * faces.size());
  for (const auto& names : faces) {
    // The body is built with the same offset that is then listed for it; advancing `offset` any
    // earlier would make the two disagree.
    bodies.push_back(faceAt(names, offset));
    put32(out, offset);
    offset += static_cast<uint32_t>(bodies.back().size());
  }
  for (const std::string& body : bodies) out += body;
  return out;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // Lets tests name files in nested folders without creating the folders first.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path fetchedFontsDir() { return KILN_TEST_FONTS_DIR; }

}  // namespace kiln::fonts::testing
