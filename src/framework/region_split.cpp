#include "framework/region_split.h"

#include <algorithm>
#include <cmath>

namespace kiln::framework {

namespace {

constexpr int kMarginPixels = 2;

// The pixel edge at or beyond uv position `at` over `size` pixels, kept in
// 0..size (the float is clamped before it becomes an int).
int edgeBelow(float at, int size) {
  const float pixels =
      std::floor(std::clamp(at * static_cast<float>(size), -1.0f, static_cast<float>(size) + 1.0f));
  return std::clamp(static_cast<int>(pixels) - kMarginPixels, 0, size);
}

int edgeAbove(float at, int size) {
  const float pixels =
      std::ceil(std::clamp(at * static_cast<float>(size), -1.0f, static_cast<float>(size) + 1.0f));
  return std::clamp(static_cast<int>(pixels) + kMarginPixels, 0, size);
}

}  // namespace

std::optional<RegionSplit> splitAround(const FrameBox& box, float reach, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) ||
      !std::isfinite(box.y1) || !std::isfinite(reach))
    return std::nullopt;
  RegionSplit split;
  const PixelRect frame{0, 0, width, height};
  if (box.x1 <= box.x0 || box.y1 <= box.y0) {
    split.rest[split.restCount++] = frame;
    return split;
  }
  reach = std::max(reach, 0.0f);
  if (box.x0 - reach >= 1.0f || box.x1 + reach <= 0.0f || box.y0 - reach >= 1.0f ||
      box.y1 + reach <= 0.0f) {
    // Wholly off the frame.
    split.rest[split.restCount++] = frame;
    return split;
  }
  PixelRect& r = split.region;
  r.x0 = edgeBelow(box.x0 - reach, width);
  r.x1 = edgeAbove(box.x1 + reach, width);
  r.y0 = edgeBelow(box.y0 - reach, height);
  r.y1 = edgeAbove(box.y1 + reach, height);
  if (r.empty()) {
    r = PixelRect{};
    split.rest[split.restCount++] = frame;
    return split;
  }
  if (r.x0 == 0 && r.y0 == 0 && r.x1 == width && r.y1 == height) return std::nullopt;
  // Below and above the region across the whole width, then left and right
  // of it between them.
  const PixelRect parts[4] = {{0, 0, width, r.y0},
                              {0, r.y1, width, height},
                              {0, r.y0, r.x0, r.y1},
                              {r.x1, r.y0, width, r.y1}};
  for (const PixelRect& part : parts)
    if (!part.empty()) split.rest[split.restCount++] = part;
  return split;
}

}  // namespace kiln::framework
