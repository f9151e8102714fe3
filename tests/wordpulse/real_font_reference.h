// A CPU model of the lyric look's real-font word: the word's row as the text
// strip composes it (a distance field), placed and sampled the way the lyric
// shader does, and thresholded by "Weight". Evaluated at pixel centres. The
// coverage look the strip had before it held distance fields is modelled
// too, as the measure of the heavy look "Weight" 1 keeps.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fonts/font_entry.h"
#include "text/distance_field.h"
#include "text/text_strip.h"
#include "wordpulse/word_strip.h"

namespace kiln::wordpulse::testing {

struct RealFontWord {
  std::vector<uint8_t> row;          // kWordStripWidth x kWordStripRowHeight: the distance field
  std::vector<uint8_t> coverageRow;  // the same row's coverage
  int width = 0;                     // used width reported by the strip

  RealFontWord(const fonts::FontEntry& entry, const std::string& text) {
    width = text::composeRow(entry, text, kWordStripWidth, kWordStripRowHeight, coverageRow);
    row = coverageRow;
    text::DistanceScratch scratch;
    text::coverageToDistance(row, kWordStripWidth, kWordStripRowHeight, width, scratch);
  }

  static float texel(const std::vector<uint8_t>& pixels, int x, int y) {
    x = std::clamp(x, 0, kWordStripWidth - 1);
    if (y < 0 || y >= kWordStripRowHeight) return 0.0f;  // neighbouring rows are blank
    return pixels[static_cast<size_t>(y) * kWordStripWidth + x] / 255.0f;
  }

  // The word's ink at the centre of pixel (x, y) (y from the bottom) of a
  // frame, for word row 0, "Size" 1, no punch, no offset.
  float coverage(int frameWidth, int frameHeight, int x, int y, float weight) const {
    float boxHeight = 0.0f;
    const float v = sample(row, frameWidth, frameHeight, x, y, &boxHeight);
    if (v < 0.0f) return 0.0f;
    const float d = v * (text::kFieldInside + text::kFieldOutside) - text::kFieldOutside;
    const float grow = -3.5f + (0.3f + 3.5f) * weight;  // the shader's weight texels
    const float aa = std::min(0.5f * kWordStripRowHeight / std::max(boxHeight * frameHeight, 1.0f),
                              0.5f * text::kFieldOutside);
    const float t = std::clamp((d - (-grow - aa)) / (2 * aa), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  }

  // The same pixel in the coverage look: the coverage row thresholded at
  // 0.5 - 0.3 * weight.
  float coverageLook(int frameWidth, int frameHeight, int x, int y, float weight) const {
    float boxHeight = 0.0f;
    const float v = sample(coverageRow, frameWidth, frameHeight, x, y, &boxHeight);
    if (v < 0.0f) return 0.0f;
    const float th = 0.5f - 0.3f * weight;
    const float t = std::clamp((v - (th - 0.08f)) / 0.16f, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  }

  // The row's bilinear sample under the pixel; -1 outside the word's box.
  float sample(const std::vector<uint8_t>& pixels, int frameWidth, int frameHeight, int x, int y,
               float* boxHeight) const {
    const float aspect = static_cast<float>(frameWidth) / frameHeight;
    const float px = (x + 0.5f) / frameWidth * aspect, py = (y + 0.5f) / frameHeight;
    const std::array<float, 4> r = wordRect(0, static_cast<float>(width));
    const float aspW = (r[2] - r[0]) * 2048.0f / std::max((r[3] - r[1]) * 3072.0f, 1.0f);
    float bh = 0.8f, bw = bh * aspW;
    const float s2 = std::min(1.0f, aspect * 0.97f / std::max(bw, 1e-4f));
    bh *= s2;
    bw *= s2;
    *boxHeight = bh;
    const float qx = (px - (aspect * 0.5f - bw * 0.5f)) / bw;
    const float qy = (py - (0.5f - bh * 0.5f)) / bh;
    if (qx < 0 || qx > 1 || qy < 0 || qy > 1) return -1.0f;
    // Bilinear, texel centres at half-integers.
    const float tx = qx * r[2] * kWordStripWidth - 0.5f;
    const float ty = (r[3] + (r[1] - r[3]) * qy) * kWordStripRowHeight * kWordStripRows - 0.5f;
    const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
    const float fx = tx - x0, fy = ty - y0;
    return (texel(pixels, x0, y0) * (1 - fx) + texel(pixels, x0 + 1, y0) * fx) * (1 - fy) +
           (texel(pixels, x0, y0 + 1) * (1 - fx) + texel(pixels, x0 + 1, y0 + 1) * fx) * fy;
  }
};

}  // namespace kiln::wordpulse::testing
