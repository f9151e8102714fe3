#include "text/distance_field.h"

#include <algorithm>
#include <cmath>

namespace kiln::text {

namespace {

constexpr int kInkHalf = 128;  // coverage at or above it counts as inside

}  // namespace

void coverageToDistance(std::vector<uint8_t>& pixels, int width, int height, int columns,
                        DistanceScratch& scratch) {
  columns = std::min(columns, width);
  if (columns <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return;
  const size_t count = static_cast<size_t>(columns) * height;
  std::vector<uint8_t>& cov = scratch.coverage;
  std::vector<int32_t>& nearest = scratch.nearest;
  cov.resize(count);
  nearest.assign(count, -1);
  for (int y = 0; y < height; ++y)
    std::copy_n(&pixels[static_cast<size_t>(y) * width], columns,
                &cov[static_cast<size_t>(y) * columns]);

  const auto at = [&](int x, int y) -> int {
    // Past the used columns the row is blank.
    return (x < 0 || x >= columns || y < 0 || y >= height)
               ? 0
               : cov[static_cast<size_t>(y) * columns + x];
  };
  std::vector<float>& edgeX = scratch.edgeX;
  std::vector<float>& edgeY = scratch.edgeY;
  edgeX.resize(count);
  edgeY.resize(count);
  // Edge texels (partly covered, or full next to empty and back) and their
  // points on the edge.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < columns; ++x) {
      const int c = at(x, y);
      // A full texel next to an empty one: the edge runs between them.
      const int other = c == 0 ? 255 : 0;
      const bool edge = (c > 0 && c < 255) || at(x - 1, y) == other || at(x + 1, y) == other ||
                        at(x, y - 1) == other || at(x, y + 1) == other;
      if (!edge) continue;
      const size_t i = static_cast<size_t>(y) * columns + x;
      nearest[i] = static_cast<int32_t>(i);
      // Sobel gradient: towards more coverage, so the outside is against it.
      const float gx = static_cast<float>((at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                                          (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1)));
      const float gy = static_cast<float>((at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                                          (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1)));
      const float length = std::sqrt(gx * gx + gy * gy);
      float offset = c / 255.0f - 0.5f;  // texels from the centre to the edge, outwards
      if (c == 0) offset = -0.5f;
      if (c == 255) offset = 0.5f;
      edgeX[i] = x + 0.5f;
      edgeY[i] = y + 0.5f;
      if (length > 0.0f) {
        edgeX[i] -= gx / length * offset;
        edgeY[i] -= gy / length * offset;
      }
    }
  }

  const auto distance2 = [&](int x, int y, int32_t seed) {
    const float dx = x + 0.5f - edgeX[static_cast<size_t>(seed)];
    const float dy = y + 0.5f - edgeY[static_cast<size_t>(seed)];
    return dx * dx + dy * dy;
  };
  // Takes the neighbour's nearest edge texel when it is nearer.
  const auto relax = [&](int x, int y, int nx, int ny) {
    if (nx < 0 || nx >= columns || ny < 0 || ny >= height) return;
    const int32_t seed = nearest[static_cast<size_t>(ny) * columns + nx];
    if (seed < 0) return;
    int32_t& mine = nearest[static_cast<size_t>(y) * columns + x];
    if (mine < 0 || distance2(x, y, seed) < distance2(x, y, mine)) mine = seed;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < columns; ++x) {
      relax(x, y, x - 1, y);
      relax(x, y, x - 1, y - 1);
      relax(x, y, x, y - 1);
      relax(x, y, x + 1, y - 1);
    }
    for (int x = columns - 1; x >= 0; --x) relax(x, y, x + 1, y);
  }
  for (int y = height - 1; y >= 0; --y) {
    for (int x = columns - 1; x >= 0; --x) {
      relax(x, y, x + 1, y);
      relax(x, y, x + 1, y + 1);
      relax(x, y, x, y + 1);
      relax(x, y, x - 1, y + 1);
    }
    for (int x = 0; x < columns; ++x) relax(x, y, x - 1, y);
  }

  const float scale = 255.0f / (kFieldInside + kFieldOutside);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < columns; ++x) {
      const size_t i = static_cast<size_t>(y) * columns + x;
      float d = -kFieldOutside;  // no ink in the row at all
      if (nearest[i] >= 0) {
        const float r = std::sqrt(distance2(x, y, nearest[i]));
        d = cov[i] >= kInkHalf ? r : -r;
      }
      const float v = (std::clamp(d, -kFieldOutside, kFieldInside) + kFieldOutside) * scale;
      pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::lround(v));
    }
  }
}

}  // namespace kiln::text
