// A CPU model of the lyric look's pixel-font word, evaluated at chosen pixel
// centres, to compare rendered frames with.
#pragma once

#include <algorithm>
#include <cmath>

#include "text/pixel_font.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse::testing {

// Lengths are in frame heights: size 1 asks for a word 0.62 of the frame high, and a positive
// yOffset moves it up.
struct LookSettings {
  float beatsPerWord = 2;
  float size = 1;
  float weight = 1;
  float punch = 0;
  float yOffset = 0;
};

// The word step the beat clock selects.
inline int wordIndexAt(const WordLayout& l, double beatClock, float beatsPerWord) {
  const double beats = 4.0 * beatClock;
  // Rounds halves up and keeps at least one beat, so the division below is never by zero: 2.5
  // gives 3, 0.2 gives 1.
  const double per = std::max(std::floor(beatsPerWord + 0.5), 1.0);
  const int wc = std::max(l.wordCount, 1);
  // With 3 words of 2 beats each, a clock of 2.0 is 8 beats, step 4, and so word 1.
  return static_cast<int>(std::fmod(std::floor(beats / per), wc));
}

// The 5 x 7 glyph sits in a 6 x 8 cell; the right column and the bottom row stay blank as spacing.
inline float charPix(int code, float lx, float ly) {
  const float cx = std::floor(lx * 6.0f), cy = std::floor(ly * 8.0f);
  if (cx < 0 || cx > 4 || cy < 1 || cy > 7) return 0;
  // The font stores its rows top first while ly rises: cy 7 reads row 0, cy 1 reads row 6.
  const int row = 7 - static_cast<int>(cy);
  const int glyph = text::pixelGlyphOf(kLyricCharset[code]);
  return static_cast<float>((text::kPixelFont[glyph][row] >> (4 - static_cast<int>(cx))) & 1);
}

inline float fatPix(int code, float x, float y) {
  // Half of a column's 1/6 width: a lit column spreads that far to both sides.
  const float d = 1.0f / 12.0f;
  return std::max({charPix(code, x, y), charPix(code, x - d, y), charPix(code, x + d, y)});
}

inline float boldChar(int code, float lx, float ly) {
  // The half-cell shift puts whole numbers on cell centres: lx 0.25 gives gx 1, so fx is 0 and
  // column 1 counts alone.
  const float gx = std::clamp(lx, 0.0f, 1.0f) * 6.0f - 0.5f;
  const float gy = std::clamp(ly, 0.0f, 1.0f) * 8.0f - 0.5f;
  const float ix = std::floor(gx), iy = std::floor(gy);
  const float fx = gx - ix, fy = gy - iy;
  const float v00 = fatPix(code, (ix + 0.5f) / 6, (iy + 0.5f) / 8);
  const float v10 = fatPix(code, (ix + 1.5f) / 6, (iy + 0.5f) / 8);
  const float v01 = fatPix(code, (ix + 0.5f) / 6, (iy + 1.5f) / 8);
  const float v11 = fatPix(code, (ix + 1.5f) / 6, (iy + 1.5f) / 8);
  const float wx = fx * fx * (3 - 2 * fx), wy = fy * fy * (3 - 2 * fy);
  const float a = v00 + (v10 - v00) * wx, b = v01 + (v11 - v01) * wx;
  return a + (b - a) * wy;
}

inline float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Coverage of word `wi` at the centre of pixel (x, y) of a width x height
// frame; y counts from the bottom, as in GL.
inline float wordCoverage(const WordLayout& l, int wi, double beatClock, const LookSettings& s,
                          int width, int height, int x, int y) {
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float px = (x + 0.5f) / width * aspect, py = (y + 0.5f) / height;
  const double beats = 4.0 * beatClock;
  const double per = std::max(std::floor(s.beatsPerWord + 0.5), 1.0);
  const double phase = beats / per - std::floor(beats / per);
  const float pop = static_cast<float>(1.0 + 0.08 * std::pow(1.0 - phase, 6.0) * s.punch);
  const int st = l.wordStart[wi];
  const int wl = std::max(l.wordLen[wi], 1);
  float hgt = 0.62f * s.size * pop;
  float cw = 0.52f * hgt;
  float total = cw * wl;
  // Long words shrink to 97 percent of the frame width: at 16:9, six letters of size 1 are 1.93
  // wide against 1.72, so everything scales by 0.89.
  const float sc = std::min(1.0f, aspect * 0.97f / total);
  hgt *= sc;
  cw *= sc;
  total *= sc;
  const float ox = aspect * 0.5f - total * 0.5f, oy = 0.5f - hgt * 0.5f + s.yOffset;
  const float qx = (px - ox) / cw, qy = (py - oy) / hgt;
  const int ci = static_cast<int>(std::floor(qx));
  if (!(qy >= 0 && qy < 1 && qx >= 0 && ci < wl)) return 0;
  const float v = boldChar(l.textCodes[std::min(st + ci, kMaxCodes - 1)],
                           (qx - std::floor(qx) - 0.04f) / 0.92f, qy);
  // Weight 1 puts the threshold at 0.28, with a ramp from 0.22 to 0.34; a lower threshold makes
  // thicker strokes.
  const float th = 0.5f - 0.22f * s.weight;
  return smoothstep(th - 0.06f, th + 0.06f, v);
}

}  // namespace kiln::wordpulse::testing
