#include "text/font_check.h"

#include <cstdint>

namespace kiln::text {

namespace {

uint32_t u16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t u32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A byte range [begin, end) of the data, with reads checked against it.
struct Span {
  const unsigned char* data = nullptr;
  uint64_t begin = 0, end = 0;
  bool has(uint64_t at, uint64_t bytes) const {
    return at >= begin && at <= end && bytes <= end - at;
  }
};

// The table `tag` of the face at `fontStart`: its span, or an empty one.
Span table(const unsigned char* data, size_t size, uint32_t fontStart, const char* tag) {
  Span s{data, 0, 0};
  if (uint64_t{fontStart} + 12 > size) return s;
  const uint32_t count = u16(data + fontStart + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t rec = uint64_t{fontStart} + 12 + 16 * uint64_t{i};
    if (rec + 16 > size) return s;
    if (data[rec] == tag[0] && data[rec + 1] == tag[1] && data[rec + 2] == tag[2] &&
        data[rec + 3] == tag[3]) {
      const uint64_t at = u32(data + rec + 8), length = u32(data + rec + 12);
      if (at <= size && length <= size - at) return Span{data, at, at + length};
      return s;
    }
  }
  return s;
}

uint32_t fontStartOf(const stbtt_fontinfo& info) { return static_cast<uint32_t>(info.fontstart); }

// The glyf offset range of glyph g (loca is checked when the face is).
bool glyphRange(const stbtt_fontinfo& info, int g, uint64_t* start, uint64_t* end) {
  const unsigned char* d = info.data;
  uint64_t a, b;
  if (info.indexToLocFormat == 0) {
    a = uint64_t{u16(d + info.loca + 2 * g)} * 2;
    b = uint64_t{u16(d + info.loca + 2 * g + 2)} * 2;
  } else {
    a = u32(d + info.loca + 4 * g);
    b = u32(d + info.loca + 4 * g + 4);
  }
  *start = uint64_t(info.glyf) + a;
  *end = uint64_t(info.glyf) + b;
  return true;
}

bool cmapSafe(const stbtt_fontinfo& info, size_t size) {
  const unsigned char* d = info.data;
  const Span cmap = table(d, size, fontStartOf(info), "cmap");
  const uint64_t m = static_cast<uint64_t>(info.index_map);
  if (!cmap.has(m, 4)) return false;
  const uint32_t format = u16(d + m);
  switch (format) {
    case 0:
      return cmap.has(m, 262);
    case 6: {
      if (!cmap.has(m, 10)) return false;
      return cmap.has(m + 10, 2 * uint64_t{u16(d + m + 8)});
    }
    case 12:
    case 13: {
      if (!cmap.has(m, 16)) return false;
      return cmap.has(m + 16, 12 * uint64_t{u32(d + m + 12)});
    }
    case 4: {
      if (!cmap.has(m, 14)) return false;
      const uint32_t segs = u16(d + m + 6) / 2;
      const uint32_t range = u16(d + m + 8) / 2, selector = u16(d + m + 10);
      const uint32_t shift = u16(d + m + 12) / 2;
      // The binary search walks by these; they must be the ones the segment
      // count implies.
      if (segs == 0 || selector > 15 || range != (1u << selector) || range > segs ||
          (range << 1) <= segs || shift != segs - range)
        return false;
      const uint64_t arrays = m + 14;  // endCode, pad, startCode, idDelta, idRangeOffset
      if (!cmap.has(arrays, 8 * uint64_t{segs} + 2)) return false;
      for (uint32_t i = 0; i < segs; ++i) {
        const uint32_t endCode = u16(d + arrays + 2 * i);
        const uint32_t startCode = u16(d + arrays + 2 * segs + 2 + 2 * i);
        const uint64_t rangeAt = arrays + 6 * uint64_t{segs} + 2 + 2 * i;
        const uint32_t offset = u16(d + rangeAt);
        if (offset == 0 || endCode < startCode) continue;
        if (!cmap.has(rangeAt + offset + 2 * uint64_t{endCode - startCode}, 2)) return false;
      }
      return true;
    }
    default:
      return false;  // formats stb_truetype cannot read
  }
}

bool kernSafe(const stbtt_fontinfo& info, size_t size) {
  const Span kern = table(info.data, size, fontStartOf(info), "kern");
  const uint64_t k = static_cast<uint64_t>(info.kern);
  if (!kern.has(k, 18)) return false;
  return kern.has(k + 18, 6 * uint64_t{u16(info.data + k + 10)});
}

bool coverageSafe(const Span& t, uint64_t at, uint32_t indexLimit, bool* covered) {
  const unsigned char* d = t.data;
  if (!t.has(at, 4)) return false;
  const uint32_t format = u16(d + at), count = u16(d + at + 2);
  if (format == 1) return t.has(at + 4, 2 * uint64_t{count}) && count <= indexLimit;
  if (format == 2) {
    if (!t.has(at + 4, 6 * uint64_t{count})) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* r = d + at + 4 + 6 * i;
      const uint32_t start = u16(r), end = u16(r + 2), first = u16(r + 4);
      if (end >= start && uint64_t{first} + (end - start) >= indexLimit) return false;
    }
    return true;
  }
  *covered = false;  // stb_truetype finds nothing in other formats
  return true;
}

bool classDefSafe(const Span& t, uint64_t at) {
  if (!t.has(at, 4)) return false;
  const uint32_t format = u16(t.data + at);
  if (format == 1) return t.has(at, 6) && t.has(at + 6, 2 * uint64_t{u16(t.data + at + 4)});
  if (format == 2) return t.has(at + 4, 6 * uint64_t{u16(t.data + at + 2)});
  return true;
}

// Every path stb_truetype takes through pair-adjustment lookups (type 2).
bool gposSafe(const stbtt_fontinfo& info, size_t size) {
  const Span t = table(info.data, size, fontStartOf(info), "GPOS");
  const unsigned char* d = info.data;
  const uint64_t g = static_cast<uint64_t>(info.gpos);
  if (!t.has(g, 10)) return false;
  const uint64_t list = g + u16(d + g + 8);
  if (!t.has(list, 2)) return false;
  const uint32_t lookups = u16(d + list);
  if (!t.has(list + 2, 2 * uint64_t{lookups})) return false;
  for (uint32_t i = 0; i < lookups; ++i) {
    const uint64_t lookup = list + u16(d + list + 2 + 2 * i);
    if (!t.has(lookup, 6)) return false;
    if (u16(d + lookup) != 2) continue;
    const uint32_t subtables = u16(d + lookup + 4);
    if (!t.has(lookup + 6, 2 * uint64_t{subtables})) return false;
    for (uint32_t s = 0; s < subtables; ++s) {
      const uint64_t sub = lookup + u16(d + lookup + 6 + 2 * s);
      if (!t.has(sub, 16)) return false;
      const uint32_t format = u16(d + sub);
      const bool kernOnly = u16(d + sub + 4) == 4 && u16(d + sub + 6) == 0;
      // stb_truetype looks the first glyph up in the coverage table before it
      // looks at the subtable's format, so every format's coverage counts.
      bool covered = true;
      if (!coverageSafe(t, sub + u16(d + sub + 2), 0x10000, &covered)) return false;
      if (format == 1) {
        const uint32_t pairSets = u16(d + sub + 8);
        if (!covered || !kernOnly) continue;
        // stb_truetype reads the pair-set offset of any coverage index before
        // it compares the index with the count, so the whole index range counts.
        uint32_t limit = pairSets;
        const uint64_t cov = sub + u16(d + sub + 2);
        const uint32_t covCount = u16(d + cov + 2);
        if (u16(d + cov) == 1) limit = covCount > limit ? covCount : limit;
        if (!coverageSafe(t, cov, limit, &covered)) return false;
        if (!t.has(sub + 10, 2 * uint64_t{limit})) return false;
        // Its pair count too, and then, below the count, its pairs.
        for (uint32_t p = 0; p < limit; ++p) {
          const uint64_t set = sub + u16(d + sub + 10 + 2 * p);
          if (!t.has(set, 2)) return false;
          if (p < pairSets && !t.has(set + 2, 4 * uint64_t{u16(d + set)})) return false;
        }
      } else if (format == 2) {
        if (!kernOnly) continue;
        if (!classDefSafe(t, sub + u16(d + sub + 8)) || !classDefSafe(t, sub + u16(d + sub + 10)))
          return false;
        const uint64_t records = 2 * uint64_t{u16(d + sub + 12)} * u16(d + sub + 14);
        if (!t.has(sub + 16, records)) return false;
      }
    }
  }
  return true;
}

// Walks glyph `glyph` as stb_truetype's reader does (the same records in the
// same order), counting the work into `work` and stopping as soon as a read
// would leave the data or the work goes over the budget.
bool outlineSafe(const stbtt_fontinfo& info, size_t size, int glyph, int depth, OutlineWork& work) {
  if (glyph < 0 || glyph >= info.numGlyphs || depth > kMaxComponentDepth) return false;
  if (depth > work.depth) work.depth = depth;
  uint64_t start = 0, end = 0;
  glyphRange(info, glyph, &start, &end);
  if (start == end) return true;  // no outline
  const Span span{info.data, start, end};
  if (end < start || end > size || !span.has(start, 10)) return false;
  const unsigned char* d = info.data;
  const int16_t contours = static_cast<int16_t>(u16(d + start));
  if (contours == 0) return true;
  if (contours > 0) {
    const uint64_t endPts = start + 10;
    if (!span.has(endPts, 2 * uint64_t(contours) + 2)) return false;
    const uint64_t points = uint64_t{u16(d + endPts + 2 * (contours - 1))} + 1;
    // Counted before the points are walked, so the walk itself is bounded.
    // Every contour ends at a point of its own, so there are no more
    // contours than points; stb_truetype makes up to three vertices a point
    // and contour, which the budget then bounds too.
    work.points += points;
    if (work.points > kMaxOutlinePoints || uint64_t(contours) > points) return false;
    const uint64_t instructions = u16(d + endPts + 2 * contours);
    uint64_t at = endPts + 2 * uint64_t(contours) + 2 + instructions;
    uint64_t xBytes = 0, yBytes = 0;
    uint32_t flags = 0, repeat = 0;
    // A contour starts at point 0 and after each end point, as long as the
    // end points follow on; stb_truetype looks one point ahead when a
    // contour starts off the curve, so none may start off the curve at the
    // last point.
    uint64_t nextStart = 0;
    uint32_t contour = 0;
    for (uint64_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (!span.has(at, 1)) return false;
        flags = d[at++];
        if (flags & 8) {
          if (!span.has(at, 1)) return false;
          repeat = d[at++];
        }
      } else {
        --repeat;
      }
      if (i == nextStart) {
        if (!(flags & 1) && i + 1 == points) return false;
        if (contour < static_cast<uint32_t>(contours))
          nextStart = uint64_t{u16(d + endPts + 2 * contour)} + 1;
        ++contour;
      }
      xBytes += (flags & 2) ? 1 : ((flags & 16) ? 0 : 2);
      yBytes += (flags & 4) ? 1 : ((flags & 32) ? 0 : 2);
    }
    return span.has(at, xBytes + yBytes);
  }
  // A component record: flags, glyph, two arguments (words when flag 1 is
  // set, bytes otherwise; offsets or matched point numbers alike, which our
  // patched reader skips the same way), then an optional scale (flag 8), x/y
  // scale (0x40) or 2x2 matrix (0x80); flag 0x20 says another follows.
  uint64_t at = start + 10;
  for (;;) {
    if (!span.has(at, 4) || work.components == kMaxComponents) return false;
    ++work.components;
    const uint32_t flags = u16(d + at);
    const int component = static_cast<int>(u16(d + at + 2));
    at += 4 + ((flags & 1) ? 4 : 2);
    if (flags & 8)
      at += 2;
    else if (flags & 0x40)
      at += 4;
    else if (flags & 0x80)
      at += 8;
    if (at > end) return false;
    if (!outlineSafe(info, size, component, depth + 1, work)) return false;
    if (!(flags & 0x20)) return true;
  }
}

}  // namespace

bool initTablesSafe(const unsigned char* data, size_t size, uint32_t fontStart) {
  const Span cmap = table(data, size, fontStart, "cmap");
  if (!cmap.has(cmap.begin, 4)) return false;
  if (!cmap.has(cmap.begin + 4, 8 * uint64_t{u16(data + cmap.begin + 2)})) return false;
  const Span head = table(data, size, fontStart, "head");
  if (!head.has(head.begin, 54)) return false;
  const Span maxp = table(data, size, fontStart, "maxp");
  return maxp.end == 0 || maxp.has(maxp.begin, 6);
}

bool faceTablesSafe(stbtt_fontinfo& info, size_t size) {
  const unsigned char* d = info.data;
  const uint32_t start = fontStartOf(info);
  if (info.index_map == 0 || !cmapSafe(info, size)) return false;
  const Span hhea = table(d, size, start, "hhea"), hmtx = table(d, size, start, "hmtx");
  const Span maxp = table(d, size, start, "maxp"), head = table(d, size, start, "head");
  if (!hhea.has(hhea.begin, 36) || !maxp.has(maxp.begin, 6) || !head.has(head.begin, 54))
    return false;
  const uint64_t glyphs = static_cast<uint64_t>(info.numGlyphs);
  const uint64_t longMetrics = u16(d + hhea.begin + 34);
  if (longMetrics == 0 || !hmtx.has(hmtx.begin, 4 * longMetrics)) return false;
  if (glyphs > longMetrics && !hmtx.has(hmtx.begin + 4 * longMetrics, 2 * (glyphs - longMetrics)))
    return false;
  if (info.cff.size == 0) {
    const Span loca = table(d, size, start, "loca"), glyf = table(d, size, start, "glyf");
    const uint64_t entry = info.indexToLocFormat == 0 ? 2 : 4;
    if (info.indexToLocFormat > 1 || glyf.end == 0 || !loca.has(loca.begin, entry * (glyphs + 1)))
      return false;
    for (int g = 0; g < info.numGlyphs; ++g) {
      uint64_t a = 0, b = 0;
      glyphRange(info, g, &a, &b);
      if (a > glyf.end || b > glyf.end) return false;
    }
  }
  if (info.kern != 0 && !kernSafe(info, size)) info.kern = 0;
  if (info.gpos != 0 && !gposSafe(info, size)) info.gpos = 0;
  return true;
}

bool glyphOutlineSafe(const stbtt_fontinfo& info, size_t size, int glyph, OutlineWork* work) {
  OutlineWork counted;
  OutlineWork& w = work != nullptr ? *work : counted;
  w = OutlineWork{};
  if (glyph < 0 || glyph >= info.numGlyphs) return false;
  if (info.cff.size != 0) return true;
  return outlineSafe(info, size, glyph, 0, w);
}

}  // namespace kiln::text
