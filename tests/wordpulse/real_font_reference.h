// A CPU model of the lyric look's real-font word: the word's row as the text
// strip composes it, placed and sampled the way the lyric shader does, and
// thresholded by "Weight". Evaluated at pixel centres.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fonts/font_entry.h"
#include "text/text_strip.h"
#include "wordpulse/word_strip.h"

namespace kiln::wordpulse::testing {

struct RealFontWord {
  std::vector<uint8_t> row;  // kWordStripWidth x kWordStripRowHeight
  int width = 0;             // used width reported by the strip

  RealFontWord(const fonts::FontEntry& entry, const std::string& text) {
    width = text::composeRow(entry, text, kWordStripWidth, kWordStripRowHeight, row);
  }

  float texel(int x, int y) const {
    x = std::clamp(x, 0, kWordStripWidth - 1);
    if (y < 0 || y >= kWordStripRowHeight) return 0.0f;  // neighbouring rows are blank
    return row[static_cast<size_t>(y) * kWordStripWidth + x] / 255.0f;
  }

  // Coverage at the centre of pixel (x, y) (y from the bottom) of a frame,
  // for word row 0, "Size" 1, no punch, no offset.
  float coverage(int frameWidth, int frameHeight, int x, int y, float weight) const {
    const float aspect = static_cast<float>(frameWidth) / frameHeight;
    const float px = (x + 0.5f) / frameWidth * aspect, py = (y + 0.5f) / frameHeight;
    const std::array<float, 4> r = wordRect(0, static_cast<float>(width));
    const float aspW = (r[2] - r[0]) * 2048.0f / std::max((r[3] - r[1]) * 3072.0f, 1.0f);
    float bh = 0.8f, bw = bh * aspW;
    const float s2 = std::min(1.0f, aspect * 0.97f / std::max(bw, 1e-4f));
    bh *= s2;
    bw *= s2;
    const float qx = (px - (aspect * 0.5f - bw * 0.5f)) / bw;
    const float qy = (py - (0.5f - bh * 0.5f)) / bh;
    if (qx < 0 || qx > 1 || qy < 0 || qy > 1) return 0.0f;
    // Bilinear, texel centres at half-integers.
    const float tx = qx * r[2] * kWordStripWidth - 0.5f;
    const float ty = (r[3] + (r[1] - r[3]) * qy) * kWordStripRowHeight * kWordStripRows - 0.5f;
    const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
    const float fx = tx - x0, fy = ty - y0;
    const float v = (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
                    (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    const float th = 0.5f - 0.3f * weight;
    const float t = std::clamp((v - (th - 0.08f)) / 0.16f, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  }
};

}  // namespace kiln::wordpulse::testing
