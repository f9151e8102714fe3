/*
 * Checks how labels are derived from a font file's naming table, and that damaged files are read
 * without crashing. Most tests build a font as bytes and pass it through labelOf, which writes it
 * to a temporary file because the reader takes an open FILE and a size. The remaining tests use
 * the fetched fonts, either whole or cut and overwritten.
 */
#include "fonts/font_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "font_fixtures.h"

namespace kiln::fonts {
namespace {

using namespace kiln::fonts::testing;

// Gives the label of the first face only, or no value when the reader finds no face it can name.
std::optional<std::string> labelOf(const std::string& fontBytes) {
  const auto faces = [&] {
    std::FILE* f = std::tmpfile();
    std::fwrite(fontBytes.data(), 1, fontBytes.size(), f);
    // The stream still stands at the end of the written bytes, so the reader has to seek before it
    // reads.
    auto found = readFontFileFaces(f, fontBytes.size());
    std::fclose(f);
    return found;
  }();
  if (faces.empty()) return std::nullopt;
  return faces.front().label;
}

// An empty `label` means that the face must not be listed at all.
struct LabelCase {
  const char* what;
  std::vector<NameRecord> names;
  std::optional<std::string> label;
};

TEST(FontNames, LabelsFromNameRecords) {
  // In the non-BMP case U+1F600 is stored as the UTF-16 pair D83D DE00. Each half is encoded
  // separately, D83D as ED A0 BD and DE00 as ED B8 80, instead of the pair becoming one 4-byte
  // UTF-8 form.
  const LabelCase cases[] = {
      {"regular style is dropped", familyStyle(u"Arial", u"Regular"), "Arial"},
      {"book style is dropped", familyStyle(u"Gill", u"Book"), "Gill"},
      {"other styles are appended", familyStyle(u"Arial", u"Bold Italic"), "Arial Bold Italic"},
      {"empty style", {windowsName(1, u"Solo")}, "Solo"},
      {"typographic names win",
       {windowsName(1, u"Be Vietnam Pro Black"), windowsName(2, u"Regular"),
        windowsName(16, u"Be Vietnam Pro"), windowsName(17, u"Black")},
       "Be Vietnam Pro Black"},
      {"windows en-US beats unicode whatever the order",
       {unicodeName(1, u"Uni Family"), windowsName(1, u"Win Family"),
        windowsName(1, u"German Family", 0x0407)},
       "Win Family"},
      {"first of equal scores wins",
       {windowsName(1, u"First", 0x0407), unicodeName(1, u"Second")},
       "First"},
      {"mac names only, high bytes become ?",
       {macName(1, "Caf\x8E Sans"), macName(2, "Bold")},
       "Caf? Sans Bold"},
      {"mac other encoding ignored", {NameRecord{1, 1, 0, 1, "Kanji"}}, std::nullopt},
      {"non-BMP halves written as 3-byte forms",
       {windowsName(1, u"A\U0001F600")},
       std::string("A\xED\xA0\xBD\xED\xB8\x80")},
      {"dot family hidden", familyStyle(u".SF Compact", u"Regular"), std::nullopt},
      {"no family", {windowsName(2, u"Bold")}, std::nullopt},
  };
  for (const LabelCase& c : cases) {
    EXPECT_EQ(labelOf(makeFace(c.names)), c.label) << c.what;
  }
}

TEST(FontNames, StringsOutsideTheTableAreIgnored) {
  // A record whose string runs past the table end is skipped; a later good one is used.
  std::string font = makeFace({windowsName(1, u"Lost"), windowsName(1, u"Kept", 0x0407)});
  // Patch the first record's length (table at 28; records from 28 + 6; length at +8).
  font[28 + 6 + 8] = 0x7F;
  // The patched byte is the high half of a big-endian length: "Lost" takes 8 bytes, so 0x0008
  // becomes 0x7F08, or 32520, far past the end of this small table. The German record would
  // otherwise lose to the US English one, so "Kept" proves that the first was skipped.
  EXPECT_EQ(labelOf(font), "Kept");
}

TEST(FontNames, CollectionsGiveAtMostEightFacesWithTheirIndexes) {
  std::vector<std::vector<NameRecord>> faces;
  // Twelve faces exceed the limit of eight; the distinct style letters show that the first eight,
  // A to H, are the ones kept, in file order.
  for (int i = 0; i < 12; ++i) {
    faces.push_back(familyStyle(u"Coll", u"Style" + std::u16string(1, u'A' + i)));
  }
  const std::string font = makeCollection(faces);
  std::FILE* f = std::tmpfile();
  std::fwrite(font.data(), 1, font.size(), f);
  const auto found = readFontFileFaces(f, font.size());
  std::fclose(f);
  ASSERT_EQ(found.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(found[i].faceIndex, i);
    EXPECT_EQ(found[i].label, "Coll Style" + std::string(1, static_cast<char>('A' + i)));
  }
}

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FontNames, RealFontFiles) {
  const std::pair<const char*, const char*> fonts[] = {
      {"Anton_400Regular.ttf", "Anton"},
      {"BeVietnamPro_900Black.ttf", "Be Vietnam Pro Black"},
      {"PressStart2P_400Regular.ttf", "Press Start 2P"},
  };
  for (const auto& [file, label] : fonts) {
    EXPECT_EQ(labelOf(readAll(fetchedFontsDir() / file)), label) << file;
  }
}

TEST(FontNames, TruncatedAndCorruptFilesDoNotCrash) {
  const std::string real = readAll(fetchedFontsDir() / "Anton_400Regular.ttf");
  // The steps below need a real file: the cuts reach at least 200 bytes in, and the random writes
  // index the first 512 bytes.
  ASSERT_GT(real.size(), 1000u);
  // Cut anywhere: header, table directory, naming table, the rest.
  for (size_t cut : {size_t{0}, size_t{4}, size_t{11}, size_t{12}, size_t{40}, size_t{200},
                     real.size() / 2, real.size() - 1}) {
    (void)labelOf(real.substr(0, cut));
  }
  // Random bytes over the first 512 bytes (header, directory, offsets).
  std::mt19937 rng(1234);
  // The fixed seed gives the same damage on every run, so a failing round can be repeated. Labels
  // are ignored, since a damaged font may still have a readable name.
  for (int round = 0; round < 300; ++round) {
    std::string bad = real.substr(0, 4096);
    for (int k = 0; k < 8; ++k) bad[rng() % 512] = static_cast<char>(rng());
    (void)labelOf(bad);
  }
  // A collection claiming a huge face count and offsets past the end.
  std::string coll = "ttcf";
  // The explicit length keeps the zero bytes, at which a plain literal would end. The last four
  // bytes claim 0x7FFFFFFF faces.
  coll += std::string("\x00\x01\x00\x00\x7F\xFF\xFF\xFF", 8);
  // The only offset present, 0xFFFFFF00, points far beyond this 16-byte file.
  coll += std::string("\xFF\xFF\xFF\x00", 4);
  EXPECT_EQ(labelOf(coll), std::nullopt);
  EXPECT_EQ(labelOf("not a font at all, just some text"), std::nullopt);
}

}  // namespace
}  // namespace kiln::fonts
