/*
 * Checks that font faces are loaded once and kept, and that damaged fonts are refused before they
 * are parsed. The cache tests build a FontEntry, ask for its face and compare the returned
 * pointers and the file read counter, so an equal pointer with an unchanged counter means the
 * stored face was reused. The bounds tests go round the cache and pass bytes straight to
 * fontDataInBounds, mostly a sound embedded font with one thing wrong. The tests that read files
 * take them from the fetched fonts folder and put their copies in a temporary one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "font_fixtures.h"
#include "fonts/embedded_fonts.h"
#include "fonts/font_catalogue.h"
#include "text/font_face.h"

namespace kiln::text {
namespace {

using kiln::fonts::testing::fetchedFontsDir;
using kiln::fonts::testing::TempDir;
using kiln::fonts::testing::writeFile;

// Leaves the data fields at their defaults, so a face can only come from the file at the path.
FontEntry fileEntry(const std::filesystem::path& path, int faceIndex = 0) {
  FontEntry entry;
  entry.label = path.filename().string();
  entry.path = path.string();
  entry.faceIndex = faceIndex;
  return entry;
}

// Catalogue slot 0 is the pixel font, so embedded font n sits in slot n + 1: slot 4 and
// embeddedEntry(3) name the same font and must give the same face.
TEST(FaceCache, EmbeddedFacesAreKeyedByLabel) {
  const FontEntry& vietnam = fonts::fontCatalogue()[4];
  ASSERT_EQ(vietnam.label, "Be Vietnam Pro Black (Kiln)");
  const FontFace* face = faceFor(vietnam);
  EXPECT_TRUE(face->loaded);
  EXPECT_TRUE(face->bytes.empty());  // parsed in place from the embedded bytes
  EXPECT_EQ(faceFor(fallbackEntry()), face);
  EXPECT_EQ(faceFor(fonts::embeddedEntry(3)), face);
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_TRUE(faceFor(fonts::fontCatalogue()[i])->loaded) << fonts::fontCatalogue()[i].label;
  }
  EXPECT_FALSE(faceFor(fonts::fontCatalogue()[0])->loaded);  // the pixel font has no face
}

TEST(FaceCache, FilesAreKeyedByPathAndIndex) {
  FaceCache cache;
  const auto anton = fetchedFontsDir() / "Anton_400Regular.ttf";
  const FontFace* first = cache.faceFor(fileEntry(anton, 0));
  // A failed face is kept under its own key too, which is why the count below is 2 although only
  // index 0 loads.
  const FontFace* second = cache.faceFor(fileEntry(anton, 1));
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->loaded);
  EXPECT_FALSE(second->loaded);  // a single-face file has only face 0
  EXPECT_EQ(cache.faceFor(fileEntry(anton, 0)), first);
  EXPECT_EQ(cache.faceCount(), 2u);
  // A negative index goes into the key unchanged, so it cannot share an entry with face 0.
  EXPECT_EQ(FaceCache::keyOf(fileEntry(anton, -2)), anton.string() + "#-2");
}

TEST(FaceCache, BadFilesStayFailedAndAreReadOnce) {
  TempDir dir;
  const std::string anton = [] {
    std::ifstream in(fetchedFontsDir() / "Anton_400Regular.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  writeFile(dir.path() / "notes.ttf", "This is a text file, not a font.\n");
  writeFile(dir.path() / "empty.ttf", "");
  // Keeps the table directory's start but only a third of the data, so tables it lists run past
  // the end.
  writeFile(dir.path() / "truncated.ttf", anton.substr(0, anton.size() / 3));
  writeFile(dir.path() / "header-only.ttf", anton.substr(0, 200));

  FaceCache cache;
  for (const char* name :
       {"notes.ttf", "empty.ttf", "truncated.ttf", "header-only.ttf", "missing.ttf"}) {
    const FontEntry entry = fileEntry(dir.path() / name);
    const FontFace* face = cache.faceFor(entry);
    EXPECT_FALSE(face->loaded) << name;
    // Taken after the first request, because only the second one must add no read, whatever the
    // first one counted.
    const uint64_t reads = cache.fileReads();
    std::filesystem::remove(dir.path() / name);  // asking again never touches the disk
    EXPECT_EQ(cache.faceFor(entry), face) << name;
    EXPECT_EQ(cache.fileReads(), reads) << name;
  }
}

TEST(FaceCache, SizeLimitIsChecked) {
  TempDir dir;
  const auto source = fetchedFontsDir() / "VT323_400Regular.ttf";
  const uint64_t size = std::filesystem::file_size(source);
  std::filesystem::copy_file(source, dir.path() / "vt.ttf");

  // The limit is inclusive: a file of exactly that size loads, and one byte less refuses it with
  // no read, so the size is checked before the contents.
  FaceCache exact(size);
  EXPECT_TRUE(exact.faceFor(fileEntry(dir.path() / "vt.ttf"))->loaded);
  FaceCache smaller(size - 1);
  EXPECT_FALSE(smaller.faceFor(fileEntry(dir.path() / "vt.ttf"))->loaded);
  EXPECT_EQ(smaller.fileReads(), 0u);

  // Past the real limit (64 MiB - 1): never read at all.
  writeFile(dir.path() / "huge.ttf", "");
  std::filesystem::resize_file(dir.path() / "huge.ttf", kMaxFontFileBytes + 1);
  FaceCache real;
  EXPECT_FALSE(real.faceFor(fileEntry(dir.path() / "huge.ttf"))->loaded);
  EXPECT_EQ(real.fileReads(), 0u);
}

TEST(FaceCache, BoundsCheckRefusesBrokenDirectories) {
  const FontEntry& anton = fonts::fontCatalogue()[1];
  EXPECT_TRUE(fontDataInBounds(anton.data, anton.dataSize, 0));
  EXPECT_FALSE(fontDataInBounds(anton.data, anton.dataSize, 1));
  EXPECT_FALSE(fontDataInBounds(anton.data, anton.dataSize, -1));
  EXPECT_FALSE(fontDataInBounds(anton.data, anton.dataSize - 1, 0));  // last table cut
  // One byte short of the 12-byte header that precedes the table records.
  EXPECT_FALSE(fontDataInBounds(anton.data, 11, 0));
  // A collection whose face offset points past the end.
  const unsigned char ttc[] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0x7F, 0, 0, 0};
  // The offset bytes 7F 00 00 00 are big-endian 0x7F000000, far beyond these 16 bytes. The header
  // counts one face, so index 1 is out of range as well.
  EXPECT_FALSE(fontDataInBounds(ttc, sizeof ttc, 0));
  EXPECT_FALSE(fontDataInBounds(ttc, sizeof ttc, 1));
}

// stbtt_InitFont reads the cmap header and encoding records, head and maxp
// without bounds, so those reads are checked before it runs.
TEST(FaceCache, BoundsCheckCoversWhatInitialisationReads) {
  // Sound fonts must pass first; otherwise a check that refused everything would satisfy the edits
  // below.
  for (size_t i = 1; i <= fonts::kEmbeddedFontCount; ++i) {
    const FontEntry& entry = fonts::fontCatalogue()[i];
    EXPECT_TRUE(fontDataInBounds(entry.data, entry.dataSize, 0)) << entry.label;
  }
  const FontEntry& anton = fonts::fontCatalogue()[1];
  const std::vector<unsigned char> good(anton.data, anton.data + anton.dataSize);
  // Font files are big-endian: the bytes 01 2C read as 300.
  const auto be = [](const std::vector<unsigned char>& f, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | f[at + k];
    return v;
  };
  // Fills from the last byte back, so 50 in four bytes becomes 00 00 00 32.
  const auto put = [](std::vector<unsigned char>& f, size_t at, uint32_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; --k, v >>= 8) f[at + k] = static_cast<unsigned char>(v);
  };
  // The directory record of `tag`.
  const auto record = [&](const std::vector<unsigned char>& f, const char* tag) {
    // The table count is at byte 4 and the 16-byte records start at byte 12, so the third record
    // is at 44.
    for (uint32_t t = 0; t < be(f, 4, 2); ++t)
      if (std::memcmp(&f[12 + 16 * t], tag, 4) == 0) return size_t{12 + 16 * t};
    ADD_FAILURE() << tag;
    return size_t{0};
  };
  struct Edit {
    const char* what;
    const char* tag;
    int field;  // 8 offset, 12 length; 0 edits the table's own encoding-record count
    uint32_t value;
  };
  // The short lengths stop just before a needed field: head's format is at bytes 50 and 51, maxp's
  // glyph count at bytes 4 and 5.
  const Edit edits[] = {
      {"cmap shorter than its header", "cmap", 12, 2},
      {"cmap of length 0 at the end of the file", "cmap", 8, static_cast<uint32_t>(good.size())},
      {"more cmap encoding records than the table holds", "cmap", 0, 0xFFFF},
      {"head without the glyph-location format", "head", 12, 50},
      {"maxp without the glyph count", "maxp", 12, 4},
  };
  for (const Edit& e : edits) {
    std::vector<unsigned char> f = good;
    const size_t rec = record(f, e.tag);
    if (e.field == 0) {
      // The record's offset field leads to the cmap table itself, whose encoding-record count is
      // at byte 2.
      put(f, be(f, rec + 8, 4) + 2, e.value, 2);
    } else {
      put(f, rec + e.field, e.value, 4);
      // With length 0 the table ends exactly at the file's end, so a plain offset-plus-length test
      // would accept it; the header's own bytes must be required.
      if (e.field == 8) put(f, rec + 12, 0, 4);
    }
    EXPECT_FALSE(fontDataInBounds(f.data(), f.size(), 0)) << e.what;
  }
}

}  // namespace
}  // namespace kiln::text
