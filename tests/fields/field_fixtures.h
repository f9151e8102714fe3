// Synthetic inputs for the field tests (a disc of alpha 1 on transparent, a
// grey ramp, a flat colour) as float RGBA pictures, and the CPU references
// the GPU passes are compared with: the mask sample of one field texel and
// the separable blur with clamp-to-edge.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ffgl/gl.h"
#include "gl_support.h"

namespace kiln::fields::testing {

using kiln::testing::Texel;

// A premultiplied float picture, rows bottom first (GL order).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Texel> texels;

  Picture(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * h) {}
  Texel& at(int x, int y) { return texels[static_cast<size_t>(y) * width + x]; }
  const Texel& at(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }

  // A float texture with nearest filtering; the caller deletes it.
  GLuint upload() const {
    return kiln::testing::makeTexture(width, height, GL_RGBA32F, GL_FLOAT, texels.data());
  }
};

// Opaque grey `level` inside a disc (texel centres within radius), transparent outside.
inline Picture disc(int w, int h, float cx, float cy, float radius, float level = 0.5f) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      if (dx * dx + dy * dy <= radius * radius) p.at(x, y) = {level, level, level, 1.0f};
    }
  return p;
}

// Opaque grey rising from 0 on the left to 1 on the right.
inline Picture greyRamp(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = (x + 0.5f) / w;
      p.at(x, y) = {v, v, v, 1.0f};
    }
  return p;
}

inline Picture flat(int w, int h, Texel colour) {
  Picture p(w, h);
  std::fill(p.texels.begin(), p.texels.end(), colour);
  return p;
}

inline double smoothstepCpu(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

inline double lumaOf(const Texel& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// The mask pass at one field texel of a grid half the picture's size: the
// four samples land on the 2 x 2 picture texels under it. Returns (r, a).
inline std::array<double, 2> maskTexel(const Picture& p, int fx, int fy, int mode, double lumaKey) {
  double m = 0.0, l = 0.0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const Texel& c = p.at(2 * fx + i, 2 * fy + j);
      const double y = c[3] > 1e-4 ? lumaOf(c) / c[3] : 0.0;
      double coverage = c[3];
      if (mode == 1)
        coverage = c[3] > 1e-4 ? smoothstepCpu(lumaKey - 0.04, lumaKey + 0.04, y) : 0.0;
      if (mode == 2) coverage = 1.0;
      m += coverage;
      l += y * c[3];
    }
  return {m / 4.0, l / 4.0};
}

// One blur direction over a w x h grid of values with clamp-to-edge: taps at
// `step` texels with Gaussian weights exp(-i^2 / twoSigma2), i = -n..n.
inline std::vector<double> blurCpu(const std::vector<double>& v, int w, int h, bool horizontal,
                                   int n, int step, double twoSigma2) {
  std::vector<double> out(v.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0.0, weights = 0.0;
      for (int i = -n; i <= n; ++i) {
        const int sx = horizontal ? std::clamp(x + i * step, 0, w - 1) : x;
        const int sy = horizontal ? y : std::clamp(y + i * step, 0, h - 1);
        const double wgt = std::exp(-static_cast<double>(i * i) / twoSigma2);
        sum += wgt * v[static_cast<size_t>(sy) * w + sx];
        weights += wgt;
      }
      out[static_cast<size_t>(y) * w + x] = sum / weights;
    }
  return out;
}

}  // namespace kiln::fields::testing
