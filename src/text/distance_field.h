// A row of coverage (one byte a texel, 255 inside the ink) turned into a
// signed distance field: each texel holds how far its centre lies inside
// (positive) or outside the ink's edge, in texels, within the band the field
// keeps. A shader that thresholds the field can move the edge outwards or
// inwards (heavier or thinner strokes) and stays sharp when magnified.
// Pure CPU; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace kiln::text {

// The band the field keeps, in texels: distances are clamped to
// [-kFieldOutside, kFieldInside] and stored as
// byte = 255 * (distance + kFieldOutside) / (kFieldInside + kFieldOutside),
// so 0 (an untouched, blank texel) reads as far outside.
inline constexpr float kFieldInside = 12.0f;
inline constexpr float kFieldOutside = 4.0f;

// Storage a conversion reuses between calls.
struct DistanceScratch {
  std::vector<uint8_t> coverage;
  std::vector<float> edgeX, edgeY;  // an edge texel's point on the edge
  std::vector<int32_t> nearest;     // index of the nearest edge texel, -1: none yet
};

// Rewrites the first `columns` columns of `pixels` (width x height, row
// after row) from coverage to distance. Texels right of `columns` must be
// blank (0, outside) and stay so. The edge runs through every texel of
// partial coverage and between a full and an empty neighbour: its point
// there lies (coverage - 1/2) texels from the texel's centre along the
// coverage gradient. Every texel takes its distance from the nearest such
// point (two raster sweeps; within a few tenths of a texel of the exact
// distance).
void coverageToDistance(std::vector<uint8_t>& pixels, int width, int height, int columns,
                        DistanceScratch& scratch);

// The distance (texels) a stored byte stands for.
inline float distanceOf(uint8_t stored) {
  return stored * ((kFieldInside + kFieldOutside) / 255.0f) - kFieldOutside;
}

}  // namespace kiln::text
