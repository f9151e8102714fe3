/*
 * Checks the font catalogue from its fixed entries, through the folder scan, to turning a
 * parameter value into an index. The scan tests write small synthetic faces into temporary folders
 * and then compare labels, so the fonts installed on the machine don't affect them. Nine fixed
 * entries come first in a built catalogue, which is why scanned fonts are looked up from index 9
 * on. Tests of the scan alone call scanFontFolder, which appends to the caller's vector and adds
 * no fixed entries.
 */
#include "fonts/font_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "font_fixtures.h"
#include "fonts/embedded_fonts.h"

namespace kiln::fonts {
namespace {

using namespace kiln::fonts::testing;

// Passing 9 as `from` leaves out the fixed entries; a start at or past the end gives an empty
// list.
std::vector<std::string> labels(const std::vector<FontEntry>& entries, size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < entries.size(); ++i) out.push_back(entries[i].label);
  return out;
}

TEST(FontCatalogue, FixedEntriesComeFirst) {
  const std::vector<FontEntry> fixed = fixedEntries();
  EXPECT_EQ(labels(fixed),
            (std::vector<std::string>{"Built-in Pixel", "Anton (Kiln)", "Oswald (Kiln)",
                                      "Bebas Neue (Kiln)", "Be Vietnam Pro Black (Kiln)",
                                      "Archivo Black (Kiln)", "Share Tech Mono (Kiln)",
                                      "VT323 (Kiln)", "Press Start 2P (Kiln)"}));
  EXPECT_TRUE(fixed[0].isPixelFont());
  // Starts at 1 because entry 0 is the pixel font, which isn't held to the rules for embedded font
  // data.
  for (size_t i = 1; i < fixed.size(); ++i) {
    EXPECT_NE(fixed[i].data, nullptr);
    EXPECT_GT(fixed[i].dataSize, 10000u);
    EXPECT_TRUE(fixed[i].path.empty());
    EXPECT_EQ(fixed[i].faceIndex, 0);
  }
  // The embedded bytes are the fetched files, byte for byte.
  std::ifstream in(fetchedFontsDir() / "BeVietnamPro_900Black.ttf", std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(in), {});
  // Sizes are compared first, and fatally, so that a file that could not be read (an empty string)
  // stops the test here. Index 4 is Be Vietnam Pro Black in the list above.
  ASSERT_EQ(fixed[4].dataSize, file.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fixed[4].data), fixed[4].dataSize), file);

  const std::vector<FontEntry>& process = fontCatalogue();
  // The process-wide catalogue may also hold the machine's own fonts, so only its bounds and its
  // first label can be checked.
  ASSERT_GE(process.size(), 9u);
  EXPECT_LE(process.size(), kMaxCatalogueEntries);
  EXPECT_EQ(labels(process).front(), "Built-in Pixel");
  // Equal addresses show that both calls return the same object, not a rebuilt list.
  EXPECT_EQ(&process, &fontCatalogue());
}

TEST(FontCatalogue, ScanSortsDeduplicatesAndSkips) {
  TempDir system, user;
  writeFile(system.path() / "arial.ttf", makeFace(familyStyle(u"Arial", u"Regular")));
  writeFile(system.path() / "arialbd.TTF", makeFace(familyStyle(u"Arial", u"Bold")));
  // Differs from "Arial" only in case: it must survive as an entry of its own and sort after
  // "Zeta", since the order is by character code.
  writeFile(system.path() / "sub" / "lower.otf", makeFace(familyStyle(u"arial", u"Regular")));
  writeFile(system.path() / "hidden.ttf", makeFace(familyStyle(u".Hidden", u"Regular")));
  writeFile(system.path() / "notes.txt", makeFace(familyStyle(u"Txt", u"Regular")));
  // The whole file name is the extension, and no "Short" label is expected from it.
  writeFile(system.path() / ".ttf", makeFace(familyStyle(u"Short", u"Regular")));
  writeFile(system.path() / "zeta.ttc",
            makeCollection({familyStyle(u"Zeta", u"Regular"), familyStyle(u"Zeta", u"Bold")}));
  // Too deep: roots are depth 0, folders down to depth 3 are scanned.
  writeFile(system.path() / "a" / "b" / "c" / "depth3.ttf", makeFace(familyStyle(u"Deep", u"3")));
  writeFile(system.path() / "a" / "b" / "c" / "d" / "depth4.ttf",
            makeFace(familyStyle(u"Deep", u"4")));
  // The same family system-wide and per user appears once.
  writeFile(user.path() / "arial-copy.ttf", makeFace(familyStyle(u"Arial", u"Regular")));

  const std::vector<FontEntry> catalogue = buildCatalogue({system.str(), user.str()});
  EXPECT_EQ(labels(catalogue, 9), (std::vector<std::string>{"Arial", "Arial Bold", "Deep 3", "Zeta",
                                                            "Zeta Bold", "arial"}));
  for (size_t i = 9; i < catalogue.size(); ++i) {
    EXPECT_EQ(catalogue[i].data, nullptr);
    EXPECT_FALSE(catalogue[i].path.empty());
  }
  EXPECT_EQ(catalogue[13].faceIndex, 1);  // Zeta Bold, second face of the collection
  EXPECT_NE(catalogue[13].path.find("zeta.ttc"), std::string::npos);
}

TEST(FontCatalogue, OversizedFileIsSkipped) {
  TempDir dir;
  const std::string face = makeFace(familyStyle(u"Big", u"Regular"));
  for (auto [name, size] : {std::pair{"exact.ttf", kMaxScannedFileBytes},
                            std::pair{"over.ttf", kMaxScannedFileBytes + 1}}) {
    // The face stays intact at the start of the file and only the length changes, so size alone
    // decides: exactly the limit is accepted, one byte more is not.
    writeFile(dir.path() / name, face);
    std::filesystem::resize_file(dir.path() / name, size);  // sparse tail
  }
  std::vector<FontEntry> scanned;
  scanFontFolder(dir.str(), scanned, 0);
  ASSERT_EQ(scanned.size(), 1u);
  EXPECT_NE(scanned[0].path.find("exact.ttf"), std::string::npos);
}

TEST(FontCatalogue, CapsAtSevenHundredEntries) {
  TempDir dir;
  for (int i = 0; i < 720; ++i) {
    char family[16];
    // Zero padding makes the sorted order of the names equal their numeric order, which the check
    // on the last label relies on.
    std::snprintf(family, sizeof family, "F%04d", i);
    const std::u16string name(family, family + std::char_traits<char>::length(family));
    writeFile(dir.path() / (std::string(family) + ".ttf"), makeFace(familyStyle(name, u"Regular")));
  }
  const std::vector<FontEntry> catalogue = buildCatalogue({dir.str()});
  ASSERT_EQ(catalogue.size(), kMaxCatalogueEntries);
  EXPECT_EQ(catalogue[9].label, "F0000");
  EXPECT_EQ(catalogue.back().label, "F0690");  // 691 system fonts, in order
}

TEST(FontCatalogue, ScanStopsStartingFoldersPastFourThousandFaces) {
  TempDir first, second;
  std::vector<std::vector<NameRecord>> eight(8, familyStyle(u"Many", u"Regular"));
  const std::string collection = makeCollection(eight);
  // 500 collections of 8 faces give exactly 4000, and the 501st brings the count to 4008. Every
  // face has the same label, so the count also shows that the scan itself doesn't drop duplicates.
  for (int i = 0; i < 501; ++i)
    writeFile(first.path() / ("c" + std::to_string(i) + ".ttc"), collection);
  writeFile(second.path() / "late.ttf", makeFace(familyStyle(u"Late", u"Regular")));

  std::vector<FontEntry> scanned;
  scanFontFolder(first.str(), scanned, 0);
  EXPECT_EQ(scanned.size(), 4008u);  // one folder may run past the limit
  // The vector carries the count over from the first folder, so this folder is not even started
  // and "Late" is never added.
  scanFontFolder(second.str(), scanned, 0);
  EXPECT_EQ(scanned.size(), 4008u);
}

TEST(FontCatalogue, ResolveIndex) {
  // With nine entries the valid indexes are 0 to 8. Halves round up: 4.5 gives 5, where rounding
  // to even would give 4. Values outside the range end at the nearest valid index, even 1e30,
  // which no index type could hold.
  const std::pair<double, size_t> cases[] = {
      {-3.0, 0}, {0.0, 0}, {0.4, 0}, {0.5, 1}, {1.49, 1}, {4.5, 5}, {8.0, 8}, {20.0, 8}, {1e30, 8},
  };
  for (auto [value, expected] : cases) {
    EXPECT_EQ(resolveFontIndex(value, 9), expected) << value;
  }
  EXPECT_EQ(resolveFontIndex(std::nan(""), 9), 0u);
  // An empty list has no last index to clamp to, so the result is 0.
  EXPECT_EQ(resolveFontIndex(3.0, 0), 0u);
}

}  // namespace
}  // namespace kiln::fonts
