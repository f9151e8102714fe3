#include "damaged_fonts.h"

#include <algorithm>
#include <stdexcept>

namespace kiln::fonts::testing {

namespace {

uint32_t get16(const std::string& f, size_t at) {
  if (at + 2 > f.size()) throw std::out_of_range("font read past its end");
  return (uint32_t{static_cast<uint8_t>(f[at])} << 8) | static_cast<uint8_t>(f[at + 1]);
}
uint32_t get32(const std::string& f, size_t at) { return (get16(f, at) << 16) | get16(f, at + 2); }
void add16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
void add32(std::string& out, uint32_t v) {
  add16(out, v >> 16);
  add16(out, v & 0xFFFF);
}
void set16(std::string& f, size_t at, uint32_t v) {
  f[at] = static_cast<char>((v >> 8) & 0xFF);
  f[at + 1] = static_cast<char>(v & 0xFF);
}

struct Table {
  std::string tag;
  std::string bytes;
};

std::vector<Table> tablesOf(const std::string& font) {
  std::vector<Table> tables;
  const uint32_t count = get16(font, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t rec = 12 + 16 * size_t{i};
    const uint32_t at = get32(font, rec + 8), length = get32(font, rec + 12);
    if (size_t{at} + length > font.size()) throw std::out_of_range("table past the file");
    tables.push_back({font.substr(rec, 4), font.substr(at, length)});
  }
  return tables;
}

const std::string& tableOf(const std::vector<Table>& tables, const char* tag) {
  for (const Table& t : tables)
    if (t.tag == tag) return t.bytes;
  throw std::invalid_argument(std::string("the font has no ") + tag + " table");
}

// The glyph records of a face: glyph g's outline is glyf[start(g), end(g)).
struct GlyphRecords {
  explicit GlyphRecords(const std::vector<Table>& tables)
      : loca(tableOf(tables, "loca")),
        glyf(tableOf(tables, "glyf")),
        count(get16(tableOf(tables, "maxp"), 4)),
        longLoca(get16(tableOf(tables, "head"), 50) == 1) {}
  uint32_t start(uint32_t g) const {
    return longLoca ? get32(loca, 4 * size_t{g}) : 2 * get16(loca, 2 * size_t{g});
  }
  uint32_t end(uint32_t g) const { return start(g + 1); }
  // Contour count of a glyph with an outline (negative: a composite); 0 without one.
  int contours(uint32_t g) const {
    return end(g) > start(g) ? static_cast<int16_t>(get16(glyf, start(g))) : 0;
  }
  const std::string& loca;
  const std::string& glyf;
  uint32_t count;
  bool longLoca;
};

// A glyph of `font` by character, or `fallback` when the font lacks it.
int glyphOr(const std::string& font, uint32_t cp, int fallback) {
  const int g = glyphOf(font, cp);
  return g > 0 ? g : fallback;
}

// The first glyph with a plain outline whose number, read as component flags,
// says "word arguments, more components" and no transform (0x0021 set,
// 0x00C8 clear).
int plainGlyphReadAsMoreFlags(const std::string& font) {
  const std::vector<Table> tables = tablesOf(font);
  const GlyphRecords glyphs(tables);
  for (uint32_t g = 0x21; g < glyphs.count; ++g) {
    if ((g & 0x21) == 0x21 && (g & 0xC8) == 0 && glyphs.contours(g) > 0) return static_cast<int>(g);
  }
  throw std::invalid_argument("the font has no suitable plain glyph");
}

std::string glyphHeader(int16_t contours) {
  std::string g;
  add16(g, static_cast<uint16_t>(contours));
  for (const uint32_t v : {0u, 0u, 1000u, 1000u}) add16(g, v);
  return g;
}

}  // namespace

std::string compositeGlyph(const std::vector<Component>& components) {
  std::string g = glyphHeader(-1);
  for (size_t i = 0; i < components.size(); ++i) {
    const Component& c = components[i];
    const uint32_t flags = c.flags | (i + 1 < components.size() ? 0x0020u : 0u);
    add16(g, flags);
    add16(g, static_cast<uint32_t>(c.glyph));
    if (c.flags & 0x0001) {
      add16(g, static_cast<uint16_t>(c.arg1));
      add16(g, static_cast<uint16_t>(c.arg2));
    } else {
      g.push_back(static_cast<char>(c.arg1));
      g.push_back(static_cast<char>(c.arg2));
    }
    for (const int16_t t : c.transform) add16(g, static_cast<uint16_t>(t));
  }
  return g;
}

int glyphOf(const std::string& font, uint32_t cp) {
  const std::vector<Table> tables = tablesOf(font);
  const std::string& cmap = tableOf(tables, "cmap");
  for (uint32_t i = 0; i < get16(cmap, 2); ++i) {
    const size_t sub = get32(cmap, 4 + 8 * size_t{i} + 4);
    if (get16(cmap, sub) != 4) continue;
    const size_t segments = get16(cmap, sub + 6) / 2;
    const size_t ends = sub + 14, starts = ends + 2 * segments + 2;
    const size_t deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    for (size_t s = 0; s < segments; ++s) {
      if (cp > get16(cmap, ends + 2 * s)) continue;
      if (cp < get16(cmap, starts + 2 * s)) return 0;
      const uint32_t delta = get16(cmap, deltas + 2 * s), range = get16(cmap, ranges + 2 * s);
      if (range == 0) return static_cast<int>((cp + delta) & 0xFFFF);
      const size_t at = ranges + 2 * s + range + 2 * (cp - get16(cmap, starts + 2 * s));
      const uint32_t g = get16(cmap, at);
      return g == 0 ? 0 : static_cast<int>((g + delta) & 0xFFFF);
    }
    return 0;
  }
  return 0;
}

std::string nameTableOf(const std::string& font) {
  for (const Table& t : tablesOf(font))
    if (t.tag == "name") return t.bytes;
  return "";
}

std::string rebuildFont(const std::string& font, const Rebuild& rebuild, size_t trailing) {
  std::vector<Table> tables = tablesOf(font);
  std::string head = tableOf(tables, "head");
  const GlyphRecords glyphs(tables);

  std::string newGlyf, newLoca;
  for (uint32_t g = 0; g < glyphs.count; ++g) {
    add32(newLoca, static_cast<uint32_t>(newGlyf.size()));
    const auto replaced = rebuild.outlines.find(static_cast<int>(g));
    if (replaced != rebuild.outlines.end()) {
      newGlyf += replaced->second;
    } else if (!rebuild.subset || g == 0 ||
               std::find(rebuild.keep.begin(), rebuild.keep.end(), static_cast<int>(g)) !=
                   rebuild.keep.end()) {
      const uint32_t a = glyphs.start(g), b = glyphs.end(g);
      if (b > a) newGlyf += glyphs.glyf.substr(a, b - a);
    }
  }
  add32(newLoca, static_cast<uint32_t>(newGlyf.size()));
  set16(head, 50, 1);

  static const char* const kSubsetTables[] = {"OS/2", "cmap", "head", "hhea",
                                              "hmtx", "maxp", "name"};
  std::vector<Table> out;
  for (Table& t : tables) {
    if (t.tag == "loca" || t.tag == "glyf") continue;
    if (rebuild.subset && std::none_of(std::begin(kSubsetTables), std::end(kSubsetTables),
                                       [&](const char* tag) { return t.tag == tag; }))
      continue;
    if (t.tag == "head") t.bytes = head;
    if (t.tag == "name" && !rebuild.nameTable.empty()) t.bytes = rebuild.nameTable;
    out.push_back(std::move(t));
  }
  out.push_back({"loca", newLoca});
  out.push_back({"glyf", newGlyf});

  std::string file;
  add32(file, 0x00010000);
  add16(file, static_cast<uint32_t>(out.size()));
  for (int i = 0; i < 3; ++i) add16(file, 0);  // search hints, unread
  size_t at = 12 + 16 * out.size();
  for (const Table& t : out) {
    file += t.tag;
    add32(file, 0);  // checksum, unread
    add32(file, static_cast<uint32_t>(at));
    add32(file, static_cast<uint32_t>(t.bytes.size()));
    at += (t.bytes.size() + 3) & ~size_t{3};
  }
  for (size_t i = 0; i < out.size(); ++i) {
    file += out[i].bytes;
    if (i + 1 < out.size()) file.resize((file.size() + 3) & ~size_t{3}, '\0');
  }
  file.resize(file.size() - std::min(trailing, file.size()));
  return file;
}

const std::vector<DamagedCase>& damagedCases() {
  static const std::vector<DamagedCase> cases = {
      {"self-cycle", DamagedOutline::kSelfCycle},
      {"mutual-cycle", DamagedOutline::kMutualCycle},
      {"matched-point-self-cycle", DamagedOutline::kMatchedPointSelfCycle},
      {"matched-point-past-data", DamagedOutline::kMatchedPointPastData},
      {"fan-out-16x8", DamagedOutline::kFanOut},
      {"many-points", DamagedOutline::kManyPoints},
  };
  return cases;
}

std::string damagedFont(const std::string& font, DamagedOutline kind, const std::string& nameTable,
                        bool subset) {
  const int a = glyphOf(font, 'A'), b = glyphOr(font, 'B', 1);
  Rebuild rebuild;
  rebuild.nameTable = nameTable;
  rebuild.subset = subset;
  rebuild.keep = {b, glyphOr(font, 'I', 1), glyphOf(font, ' ')};
  auto& outlines = rebuild.outlines;
  switch (kind) {
    case DamagedOutline::kSelfCycle:
      outlines[a] = compositeGlyph({{0x0002, a, 0, 0, {}}});
      break;
    case DamagedOutline::kMutualCycle:
      outlines[a] = compositeGlyph({{0x0002, b, 0, 0, {}}});
      outlines[b] = compositeGlyph({{0x0002, a, 0, 0, {}}});
      break;
    case DamagedOutline::kMatchedPointSelfCycle: {
      // Glyph 258 (0x0102) holds: a point-matched component of B (byte
      // arguments 0x00 0x02), then a component of B whose flags are the
      // bytes 0x01 0x02. A reader that does not skip the matched points
      // reads their bytes as the flags 0x0002 and the next word, 258, as a
      // component: the glyph holds itself. 'A' draws glyph 258.
      const int m = 0x0102;
      std::string g = glyphHeader(-1);
      for (const uint32_t v : {0x0020u, static_cast<uint32_t>(b), 0x0002u, uint32_t{0x0102},
                               static_cast<uint32_t>(b), 0u})
        add16(g, v);
      outlines[m] = g;
      outlines[a] = compositeGlyph({{0x0002, m, 0, 0, {}}});
      break;
    }
    case DamagedOutline::kMatchedPointPastData: {
      // The last glyph, at the very end of the file: a point-matched
      // component with word arguments 0x0022 and B, then a final component
      // of a plain glyph P whose number has the bits 0x0021. Misread, the
      // arguments start a record that goes on (flag 0x0020) into P's number
      // read as flags (0x0020 again, word arguments) and on past the end of
      // the data.
      const uint32_t glyphs = get16(tableOf(tablesOf(font), "maxp"), 4);
      const int last = static_cast<int>(glyphs) - 1;
      const auto p = static_cast<uint32_t>(plainGlyphReadAsMoreFlags(font));
      std::string g = glyphHeader(-1);
      for (const uint32_t v :
           {0x0021u, static_cast<uint32_t>(b), 0x0022u, static_cast<uint32_t>(b), 0x0000u, p, 0u})
        add16(g, v);
      outlines[last] = g;
      outlines[a] = compositeGlyph({{0x0002, last, 0, 0, {}}});
      break;
    }
    case DamagedOutline::kFanOut: {
      // A, B, ..., H each hold 16 of the next; I is a plain outline. Drawn
      // out that is 16^8 (about 4e9) copies of I.
      std::vector<int> levels = {a};
      for (char next = 'B'; next <= 'I'; ++next)
        levels.push_back(glyphOr(font, static_cast<uint32_t>(next), next - 'A' + 1));
      for (size_t k = 0; k + 1 < levels.size(); ++k)
        outlines[levels[k]] =
            compositeGlyph(std::vector<Component>(16, Component{0x0002, levels[k + 1], 0, 0, {}}));
      break;
    }
    case DamagedOutline::kManyPoints: {
      constexpr uint32_t kPoints = 30000;
      std::string g = glyphHeader(1);
      add16(g, kPoints - 1);  // the contour's last point
      add16(g, 0);            // no instructions
      // On the curve, x and y the same as the last point; repeated.
      for (uint32_t left = kPoints; left > 0;) {
        const uint32_t run = std::min<uint32_t>(left, 256);
        g.push_back(static_cast<char>(0x31 | 0x08));
        g.push_back(static_cast<char>(run - 1));
        left -= run;
      }
      outlines[a] = g;
      break;
    }
  }
  return rebuildFont(font, rebuild);
}

std::string compositeSubset(const std::string& font, size_t composites) {
  const std::vector<Table> tables = tablesOf(font);
  const GlyphRecords glyphs(tables);
  const std::string& glyf = glyphs.glyf;
  Rebuild rebuild;
  rebuild.subset = true;
  size_t found = 0;
  for (uint32_t g = 0; g < glyphs.count && found < composites; ++g) {
    if (glyphs.contours(g) >= 0) continue;
    const uint32_t at = glyphs.start(g), end = glyphs.end(g);
    ++found;
    rebuild.keep.push_back(static_cast<int>(g));
    // Its components, record by record (nested ones are kept when the walk
    // reaches them as composites of their own; a missing one draws nothing).
    for (size_t c = at + 10; c + 4 <= end;) {
      const uint32_t flags = get16(glyf, c);
      rebuild.keep.push_back(static_cast<int>(get16(glyf, c + 2)));
      c += 4 + ((flags & 1) ? 4 : 2) +
           ((flags & 8)      ? 2
            : (flags & 0x40) ? 4
            : (flags & 0x80) ? 8
                             : 0);
      if (!(flags & 0x20)) break;
    }
  }
  return rebuildFont(font, rebuild);
}

std::string everyComponentForm(const std::string& font, bool subset) {
  const int a = glyphOf(font, 'A'), b = glyphOr(font, 'B', 1), c = glyphOr(font, 'C', 2);
  Rebuild rebuild;
  rebuild.subset = subset;
  rebuild.keep = {b, c, glyphOf(font, ' ')};
  rebuild.outlines[a] = compositeGlyph({
      {0x0002, b, 10, 0, {}},                     // x/y offsets in bytes
      {0x0003, c, 300, -20, {}},                  // x/y offsets in words
      {0x0000, b, 1, 2, {}},                      // matched points in bytes
      {0x0001, c, 3, 4, {}},                      // matched points in words
      {0x000A, b, 0, 0, {0x2000}},                // one scale
      {0x0042, c, 0, 0, {0x4000, 0x2000}},        // x and y scales
      {0x0082, b, 0, 0, {0x4000, 0, 0, 0x4000}},  // 2x2
  });
  return rebuildFont(font, rebuild);
}

}  // namespace kiln::fonts::testing
