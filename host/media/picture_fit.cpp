#include "host/media/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kiln::host {
namespace {

struct Tap {
  int index;
  float weight;
};

// For each of `count` output pixels, the source pixels along one axis that
// make it up, from the source span [start, start + length) of a line of
// `sourceSize` pixels.
std::vector<std::vector<Tap>> axisTaps(int count, double start, double length, int sourceSize) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(count));
  const double step = length / count;
  for (int i = 0; i < count; ++i) {
    std::vector<Tap>& list = taps[static_cast<size_t>(i)];
    if (step > 1.0) {
      // Box average over the footprint, edge pixels by their covered part.
      const double a = start + i * step, b = a + step;
      double total = 0;
      for (int s = static_cast<int>(std::floor(a)); s < static_cast<int>(std::ceil(b)); ++s) {
        const double w = std::min<double>(b, s + 1) - std::max<double>(a, s);
        if (w <= 0) continue;
        list.push_back({std::clamp(s, 0, sourceSize - 1), static_cast<float>(w)});
        total += w;
      }
      for (Tap& t : list) t.weight = static_cast<float>(t.weight / total);
    } else {
      const double c = std::clamp(start + (i + 0.5) * step - 0.5, 0.0, sourceSize - 1.0);
      const int s0 = static_cast<int>(std::floor(c));
      const int s1 = std::min(s0 + 1, sourceSize - 1);
      const float f = static_cast<float>(c - s0);
      list.push_back({s0, 1.0f - f});
      if (f > 0 && s1 != s0) list.push_back({s1, f});
    }
  }
  return taps;
}

// Resamples the source span (sx, sy, sw, sh) of `picture` into the rectangle
// (dx, dy, dw, dh) of `out`.
void resample(const Image& picture, double sx, double sy, double sw, double sh, Image& out, int dx,
              int dy, int dw, int dh) {
  if (dw <= 0 || dh <= 0 || picture.empty()) return;
  const auto columns = axisTaps(dw, sx, sw, picture.width);
  const auto rows = axisTaps(dh, sy, sh, picture.height);
  // Horizontal pass into floats for every source row, then vertical.
  std::vector<float> wide(static_cast<size_t>(picture.height) * dw * 4, 0.0f);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < dw; ++x) {
      float* o = &wide[(static_cast<size_t>(y) * dw + x) * 4];
      for (const Tap& t : columns[static_cast<size_t>(x)]) {
        const uint8_t* p = picture.pixel(t.index, y);
        for (int c = 0; c < 4; ++c) o[c] += t.weight * p[c];
      }
    }
  }
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (const Tap& t : rows[static_cast<size_t>(y)]) {
        const float* p = &wide[(static_cast<size_t>(t.index) * dw + x) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += t.weight * p[c];
      }
      uint8_t* o = out.pixel(dx + x, dy + y);
      const float alpha = std::clamp(sum[3], 0.0f, 255.0f);
      o[3] = static_cast<uint8_t>(std::lround(alpha));
      // Premultiplied colour never exceeds its alpha.
      for (int c = 0; c < 3; ++c) {
        o[c] = static_cast<uint8_t>(std::min<long>(std::lround(std::max(sum[c], 0.0f)), o[3]));
      }
    }
  }
}

}  // namespace

std::optional<FitMode> parseFitMode(const std::string& text) {
  if (text == "fit") return FitMode::kFit;
  if (text == "fill") return FitMode::kFill;
  if (text == "stretch") return FitMode::kStretch;
  return std::nullopt;
}

Image fitPicture(const Image& picture, int width, int height, FitMode mode) {
  Image out(width, height);
  if (picture.empty() || out.empty()) return out;
  const double pw = picture.width, ph = picture.height;
  switch (mode) {
    case FitMode::kStretch:
      resample(picture, 0, 0, pw, ph, out, 0, 0, width, height);
      break;
    case FitMode::kFit: {
      const double scale = std::min(width / pw, height / ph);
      const int dw = std::clamp(static_cast<int>(std::lround(pw * scale)), 1, width);
      const int dh = std::clamp(static_cast<int>(std::lround(ph * scale)), 1, height);
      resample(picture, 0, 0, pw, ph, out, (width - dw) / 2, (height - dh) / 2, dw, dh);
      break;
    }
    case FitMode::kFill: {
      const double scale = std::max(width / pw, height / ph);
      const double sw = width / scale, sh = height / scale;
      resample(picture, (pw - sw) / 2, (ph - sh) / 2, sw, sh, out, 0, 0, width, height);
      break;
    }
  }
  return out;
}

}  // namespace kiln::host
