// The frame split around an effect's region: the region grown by the reach
// and two pixels (beyond the pixel edges its float ends round out to), the
// rest in rectangles that with it cover every pixel of the frame exactly once.
#include "framework/region_split.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kiln::framework {
namespace {

// How many of the split's rectangles hold each pixel of a w x h frame.
std::vector<int> coverage(const RegionSplit& split, int w, int h) {
  std::vector<int> count(static_cast<size_t>(w * h), 0);
  const auto add = [&](const PixelRect& r) {
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) ++count[static_cast<size_t>(y * w + x)];
  };
  add(split.region);
  for (int i = 0; i < split.restCount; ++i) add(split.rest[i]);
  return count;
}

TEST(RegionSplit, TheRegionAndTheRestCoverTheFrameOnce) {
  struct Case {
    const char* label;
    FrameBox box;
    float reach;
    PixelRect region;
    int restCount;
  };
  constexpr int kW = 100, kH = 50;
  const Case cases[] = {
      {"inside", {0.25f, 0.2f, 0.75f, 0.6f}, 0.0f, {23, 8, 77, 33}, 4},
      {"grown by the reach", {0.25f, 0.2f, 0.75f, 0.6f}, 0.1f, {13, 3, 87, 38}, 4},
      {"a corner", {-0.5f, -0.5f, 0.1f, 0.1f}, 0.0f, {0, 0, 12, 7}, 2},
      {"a sliver", {0.5f, 0.4f, 0.5f + 1e-6f, 0.6f}, 0.0f, {48, 18, 53, 33}, 4},
      {"empty: nowhere", {0.5f, 0.5f, 0.5f, 0.7f}, 0.0f, {}, 1},
      {"off the frame", {1.5f, 0.2f, 2.0f, 0.6f}, 0.0f, {}, 1},
  };
  for (const Case& c : cases) {
    const std::optional<RegionSplit> split = splitAround(c.box, c.reach, kW, kH);
    ASSERT_TRUE(split.has_value()) << c.label;
    const PixelRect& r = split->region;
    EXPECT_EQ(std::vector<int>({r.x0, r.y0, r.x1, r.y1}),
              std::vector<int>({c.region.x0, c.region.y0, c.region.x1, c.region.y1}))
        << c.label;
    EXPECT_EQ(split->restCount, c.restCount) << c.label;
    for (int n : coverage(*split, kW, kH)) ASSERT_EQ(n, 1) << c.label;
  }
}

TEST(RegionSplit, NoSplitWhereTheRegionTakesTheFrameOrIsNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(splitAround({0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 64, 32));
  EXPECT_FALSE(splitAround({0.02f, 0.1f, 0.98f, 0.9f}, 0.1f, 64, 32));  // grown to the frame
  EXPECT_FALSE(splitAround({nan, 0.1f, 0.5f, 0.5f}, 0.0f, 64, 32));
  EXPECT_FALSE(splitAround({0.1f, 0.1f, inf, 0.5f}, 0.0f, 64, 32));
  EXPECT_FALSE(splitAround({0.1f, 0.1f, 0.5f, 0.5f}, nan, 64, 32));
  EXPECT_FALSE(splitAround({0.1f, 0.1f, 0.5f, 0.5f}, 0.0f, 0, 32));
  // Huge but finite values are clamped before they become pixels.
  const std::optional<RegionSplit> wide = splitAround({-1e30f, 0.4f, 1e30f, 0.6f}, 0.0f, 64, 32);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->region.x0, 0);
  EXPECT_EQ(wide->region.x1, 64);
  EXPECT_EQ(wide->restCount, 2);
}

}  // namespace
}  // namespace kiln::framework
