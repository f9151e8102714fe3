// The rasterizer under stress: broken font files generated from a good one
// (every file is parsed and drawn, none may crash or read out of bounds),
// and several threads drawing through one glyph cache at once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "font_fixtures.h"
#include "fonts/font_catalogue.h"
#include "text/font_check.h"
#include "text/font_face.h"
#include "text/line_render.h"

namespace kiln::text {
namespace {

using fonts::testing::TempDir;
using fonts::testing::writeFile;

uint32_t be16(const std::string& f, size_t at) {
  return (uint32_t{static_cast<uint8_t>(f[at])} << 8) | static_cast<uint8_t>(f[at + 1]);
}
uint32_t be32(const std::string& f, size_t at) { return (be16(f, at) << 16) | be16(f, at + 2); }
void put16(std::string& f, size_t at, uint32_t v) {
  f[at] = static_cast<char>(v >> 8);
  f[at + 1] = static_cast<char>(v);
}
void put32(std::string& f, size_t at, uint32_t v) {
  put16(f, at, v >> 16);
  put16(f, at + 2, v & 0xFFFF);
}

// Offset of table `tag` in a single-face file.
size_t tableAt(const std::string& f, const char* tag) {
  for (uint32_t i = 0; i < be16(f, 4); ++i) {
    const size_t rec = 12 + 16 * i;
    if (f.compare(rec, 4, tag) == 0) return be32(f, rec + 8);
  }
  return 0;
}

// glyf offset of glyph `g` through loca.
size_t glyphAt(const std::string& f, int g) {
  const bool longLoca = be16(f, tableAt(f, "head") + 50) == 1;
  const size_t loca = tableAt(f, "loca");
  return tableAt(f, "glyf") + (longLoca ? be32(f, loca + 4 * g) : 2 * be16(f, loca + 2 * g));
}

std::string antonBytes() {
  const FontEntry& anton = fonts::fontCatalogue()[1];
  return std::string(reinterpret_cast<const char*>(anton.data), anton.dataSize);
}

TEST(BrokenFonts, EveryFileIsDrawnOrRefusedWithoutCrashing) {
  const std::string good = antonBytes();
  const FontFace* face = faceFor(fonts::fontCatalogue()[1]);
  const int glyphA = stbtt_FindGlyphIndex(&face->info, 'A');
  ASSERT_GT(glyphA, 0);
  ASSERT_NE(tableAt(good, "glyf"), 0u) << "the test edits TrueType outlines";

  std::vector<std::pair<std::string, std::string>> files;
  for (int k = 1; k < 10; ++k)
    files.emplace_back("cut" + std::to_string(k), good.substr(0, good.size() * k / 10));
  auto edit = [&](const char* name, auto&& change) {
    std::string f = good;
    change(f);
    files.emplace_back(name, std::move(f));
  };
  edit("glyph-count", [](std::string& f) { put16(f, tableAt(f, "maxp") + 4, 0xFFFF); });
  edit("metrics-count", [](std::string& f) { put16(f, tableAt(f, "hhea") + 34, 0xFFFF); });
  edit("loca-past-glyf", [&](std::string& f) {
    const bool longLoca = be16(f, tableAt(f, "head") + 50) == 1;
    const size_t loca = tableAt(f, "loca");
    if (longLoca)
      put32(f, loca + 4 * glyphA, 0x7FFFFFF0);
    else
      put16(f, loca + 2 * glyphA, 0xFFF0);
  });
  edit("loca-format", [](std::string& f) { put16(f, tableAt(f, "head") + 50, 7); });
  edit("cmap-subtable-offset", [](std::string& f) {
    const size_t cmap = tableAt(f, "cmap");
    for (uint32_t i = 0; i < be16(f, cmap + 2); ++i) put32(f, cmap + 4 + 8 * i + 4, 0x7FFFFF00);
  });
  edit("cmap-segments", [](std::string& f) {
    const size_t cmap = tableAt(f, "cmap");
    for (uint32_t i = 0; i < be16(f, cmap + 2); ++i) {
      const size_t sub = cmap + be32(f, cmap + 4 + 8 * i + 4);
      if (be16(f, sub) == 4) put16(f, sub + 6, 0xFFFE);
    }
  });
  edit("cmap-search-range", [](std::string& f) {
    const size_t cmap = tableAt(f, "cmap");
    for (uint32_t i = 0; i < be16(f, cmap + 2); ++i) {
      const size_t sub = cmap + be32(f, cmap + 4 + 8 * i + 4);
      if (be16(f, sub) == 4) put16(f, sub + 12, 0xFFF0);
    }
  });
  edit("composite-loop", [&](std::string& f) {
    const size_t g = glyphAt(f, glyphA);
    put16(f, g, 0xFFFF);              // composite
    put16(f, g + 10, 0x0001 | 0x20);  // word args, more components
    put16(f, g + 12, glyphA);         // itself
  });
  edit("contour-count", [&](std::string& f) { put16(f, glyphAt(f, glyphA), 0x7FFF); });
  edit("point-count", [&](std::string& f) {
    const size_t g = glyphAt(f, glyphA);
    const uint32_t contours = be16(f, g);
    put16(f, g + 10 + 2 * (contours - 1), 0xFFF0);
  });
  edit("gpos-lookups", [](std::string& f) {
    if (const size_t gpos = tableAt(f, "GPOS")) put16(f, gpos + 8, 0xFFF0);
  });
  edit("gpos-lookup-count", [](std::string& f) {
    if (const size_t gpos = tableAt(f, "GPOS")) put16(f, gpos + be16(f, gpos + 8), 0xFFFF);
  });
  std::mt19937 random(1234);
  for (int k = 0; k < 40; ++k) {
    std::string f = good;
    for (int n = 0; n < 24; ++n) f[random() % 4096] = static_cast<char>(random());
    for (int n = 0; n < 24; ++n) f[random() % f.size()] = static_cast<char>(random());
    files.emplace_back("noise" + std::to_string(k), std::move(f));
  }

  TempDir dir;
  int drawn = 0;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const auto path = dir.path() / (name + ".ttf");
    writeFile(path, bytes);
    FontEntry entry;
    entry.label = name;
    entry.path = path.string();
    for (const char* text :
         {"AVATAR Wo", "\xC3\x89\xC3\x80 \xE2\x82\xAC", "abcdefghijklmnopqrstuvwxyz"}) {
      const auto line = renderLineTrueType(entry, text, 48);
      if (line) {
        ++drawn;
        EXPECT_EQ(line->pixels.size(), static_cast<size_t>(line->width) * line->height);
      }
    }
  }
  // The structural edits are refused or drawn without their broken glyph;
  // the untouched parts of noisy files still draw.
  EXPECT_GT(drawn, 0);
  // A face whose 'A' loops into itself draws the rest of the word.
  FontEntry loop;
  loop.label = "loop";
  loop.path = (dir.path() / "composite-loop.ttf").string();
  const auto line = renderLineTrueType(loop, "VA", 48);
  ASSERT_TRUE(line);
  int lit = 0;
  for (uint8_t p : line->pixels) lit += p > 128;
  EXPECT_GT(lit, 100);
}

// stb_truetype looks one point ahead when a contour starts off the curve;
// at the glyph's last point that is one past its buffer.
TEST(BrokenFonts, AContourStartingOffTheCurveAtTheLastPointIsRefused) {
  const std::string good = antonBytes();
  const FontFace* anton = faceFor(fonts::fontCatalogue()[1]);
  const int glyphA = stbtt_FindGlyphIndex(&anton->info, 'A');
  for (const uint8_t flags : {0x00, 0x01}) {  // off the curve, on the curve
    std::string f = good;
    const size_t g = glyphAt(f, glyphA);
    put16(f, g, 1);       // one contour
    put16(f, g + 10, 0);  // ending at point 0
    put16(f, g + 12, 0);  // no instructions
    f[g + 14] = static_cast<char>(flags);
    FaceCache faces;
    FontEntry entry;
    entry.label = "one-point";
    entry.data = reinterpret_cast<const unsigned char*>(f.data());
    entry.dataSize = f.size();
    const FontFace* face = faces.faceFor(entry);
    ASSERT_TRUE(face->loaded);
    EXPECT_EQ(glyphOutlineSafe(face->info, face->dataSize, glyphA), flags == 0x01) << int{flags};
  }
}

// A composite glyph may move its component past the 16-bit range of a vertex
// (here by 32,767 units); converting such a point to a vertex is undefined
// unless it is clamped first. Found by fuzzing.
TEST(BrokenFonts, ACompositeMovedPastTheVertexRangeIsClamped) {
  std::string f = antonBytes();
  const FontFace* anton = faceFor(fonts::fontCatalogue()[1]);
  const int glyphA = stbtt_FindGlyphIndex(&anton->info, 'A');
  const int glyphB = stbtt_FindGlyphIndex(&anton->info, 'B');
  const size_t g = glyphAt(f, glyphA);
  ASSERT_GE(glyphAt(f, glyphA + 1) - g, 18u);
  put16(f, g, 0xFFFF);       // a composite
  put16(f, g + 10, 0x0003);  // one component: word arguments, x/y offsets
  put16(f, g + 12, static_cast<uint32_t>(glyphB));
  put16(f, g + 14, 32767);  // dx
  put16(f, g + 16, 0);      // dy
  FaceCache faces;
  FontEntry entry;
  entry.label = "composite";
  entry.data = reinterpret_cast<const unsigned char*>(f.data());
  entry.dataSize = f.size();
  const FontFace* face = faces.faceFor(entry);
  ASSERT_TRUE(face->loaded);
  stbtt_vertex* vertices = nullptr;
  const int count = stbtt_GetGlyphShape(&face->info, glyphA, &vertices);
  ASSERT_GT(count, 0);
  int clamped = 0;
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(vertices[i].x, 0) << i;  // B's points all lie right of 0
    clamped += vertices[i].x == 32767;
  }
  EXPECT_GT(clamped, 0);
  stbtt_FreeShape(&face->info, vertices);
}

// stb_truetype reads a pair-adjustment subtable's coverage before it looks at
// the subtable's format, so a coverage outside the table switches kerning
// off whatever the format.
TEST(BrokenFonts, PairAdjustmentCoverageOutsideTheTableTurnsKerningOff) {
  const std::string good = antonBytes();
  const size_t gpos = tableAt(good, "GPOS");
  ASSERT_NE(gpos, 0u) << "the test edits Anton's kerning";
  const size_t list = gpos + be16(good, gpos + 8);
  size_t sub = 0;
  for (uint32_t i = 0; i < be16(good, list) && sub == 0; ++i) {
    const size_t lookup = list + be16(good, list + 2 + 2 * i);
    if (be16(good, lookup) == 2 && be16(good, lookup + 4) > 0)
      sub = lookup + be16(good, lookup + 6);
  }
  ASSERT_NE(sub, 0u);
  for (const uint32_t format : {1u, 3u}) {
    std::string f = good;
    put16(f, sub, format);
    put16(f, sub + 2, 0xFFFF);  // coverage offset far past the table
    FaceCache faces;
    FontEntry entry;
    entry.label = "coverage";
    entry.data = reinterpret_cast<const unsigned char*>(f.data());
    entry.dataSize = f.size();
    const FontFace* face = faces.faceFor(entry);
    ASSERT_TRUE(face->loaded);
    EXPECT_EQ(face->info.gpos, 0) << format;
  }
  EXPECT_NE(faceFor(fonts::fontCatalogue()[1])->info.gpos, 0);
}

TEST(ConcurrentLines, ThreadsDrawWhatOneThreadDraws) {
  const auto& catalogue = fonts::fontCatalogue();
  const FontFace* faces[] = {faceFor(catalogue[1]), faceFor(catalogue[2]), faceFor(catalogue[5])};
  const FontFace* fallback = faceFor(fallbackEntry());
  const std::vector<std::string> texts = {"PLAYING GAMES", "WITH ME", "\xC3\x89T\xC3\x89 9:41",
                                          "Kiln WordPulse", "AVATAR Wo"};
  struct Job {
    int face;
    size_t text;
    int px;
  };
  std::vector<Job> jobs;
  for (int f = 0; f < 3; ++f)
    for (size_t t = 0; t < texts.size(); ++t)
      for (int px : {40, 157}) jobs.push_back({f, t, px});

  GlyphCache single;
  std::vector<LineBitmap> expected;
  for (const Job& j : jobs)
    expected.push_back(*renderLineWithFaces(*faces[j.face], fallback, texts[j.text], j.px, single));

  // Two threads on a fresh cache: one walks the jobs forwards (same faces as
  // the other at times), the other backwards.
  GlyphCache shared;
  std::vector<LineBitmap> forward(jobs.size()), backward(jobs.size());
  std::thread a([&] {
    for (size_t i = 0; i < jobs.size(); ++i)
      forward[i] = *renderLineWithFaces(*faces[jobs[i].face], fallback, texts[jobs[i].text],
                                        jobs[i].px, shared);
  });
  std::thread b([&] {
    for (size_t i = jobs.size(); i-- > 0;)
      backward[i] = *renderLineWithFaces(*faces[jobs[i].face], fallback, texts[jobs[i].text],
                                         jobs[i].px, shared);
  });
  a.join();
  b.join();
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(forward[i].pixels, expected[i].pixels) << i;
    EXPECT_EQ(backward[i].pixels, expected[i].pixels) << i;
    EXPECT_EQ(forward[i].width, expected[i].width) << i;
  }
  EXPECT_EQ(shared.entryCount(), single.entryCount());
}

}  // namespace
}  // namespace kiln::text
