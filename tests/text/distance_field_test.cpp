// Coverage rows turned into distance fields, against the exact distance to
// shapes whose edges are known: a disc drawn with area coverage, a box with
// hard edges, a blank row.
#include "text/distance_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kiln::text {
namespace {

constexpr int kW = 64, kH = 48;

// A disc's coverage per texel, by 16 x 16 samples.
std::vector<uint8_t> disc(double cx, double cy, double radius) {
  std::vector<uint8_t> row(kW * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx) {
          const double px = x + (sx + 0.5) / 16, py = y + (sy + 0.5) / 16;
          hits += std::hypot(px - cx, py - cy) <= radius;
        }
      row[y * kW + x] = static_cast<uint8_t>(std::lround(255.0 * hits / 256));
    }
  return row;
}

TEST(DistanceField, DiscGivesItsDistanceWithinTheBand) {
  const double cx = 30.3, cy = 23.7, radius = 14.2;
  std::vector<uint8_t> field = disc(cx, cy, radius);
  DistanceScratch scratch;
  coverageToDistance(field, kW, kH, kW, scratch);
  double worst = 0.0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double exact = radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double want = std::clamp(exact, -double{kFieldOutside}, double{kFieldInside});
      const double got = distanceOf(field[y * kW + x]);
      worst = std::max(worst, std::abs(got - want));
    }
  // Edge estimates from coverage and the sweeps' nearest edge texel.
  EXPECT_LT(worst, 0.35);
  // The centre is further in than the band keeps.
  EXPECT_EQ(field[24 * kW + 30], 255);
}

TEST(DistanceField, HardBoxEdgesLieBetweenTexels) {
  std::vector<uint8_t> field(kW * kH, 0);
  for (int y = 10; y < 40; ++y)
    for (int x = 8; x < 40; ++x) field[y * kW + x] = 255;
  DistanceScratch scratch;
  coverageToDistance(field, kW, kH, 48, scratch);
  struct Case {
    int x, y;
    float distance;
  };
  for (const Case& c :
       {Case{8, 25, 0.5f}, Case{7, 25, -0.5f}, Case{11, 25, 3.5f}, Case{2, 25, -kFieldOutside},
        Case{24, 25, kFieldInside}, Case{20, 12, 2.5f}, Case{20, 38, 1.5f}, Case{42, 25, -2.5f}}) {
    EXPECT_NEAR(distanceOf(field[c.y * kW + c.x]), c.distance, 0.07f) << c.x << "," << c.y;
  }
  // Columns past the used ones are left as they were (blank).
  for (int y = 0; y < kH; ++y)
    for (int x = 48; x < kW; ++x) ASSERT_EQ(field[y * kW + x], 0) << x << "," << y;
}

TEST(DistanceField, BlankRowStaysBlank) {
  std::vector<uint8_t> field(kW * kH, 0);
  DistanceScratch scratch;
  coverageToDistance(field, kW, kH, kW, scratch);
  for (uint8_t v : field) ASSERT_EQ(v, 0);
  // Nothing to do for no columns or a buffer too small for its shape.
  std::vector<uint8_t> small(10, 200);
  coverageToDistance(small, kW, kH, kW, scratch);
  EXPECT_EQ(small, std::vector<uint8_t>(10, 200));
}

}  // namespace
}  // namespace kiln::text
