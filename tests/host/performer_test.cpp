/*
 * Checks the drawn figure by its properties rather than against stored pictures: repeatable bytes,
 * alpha at chosen points, premultiplied colour and movement over time. Movement is measured as the
 * shift of the alpha-weighted mean x between two pictures.
 */
#include "host/media/performer.h"

#include <gtest/gtest.h>

namespace kiln::host {
namespace {

double alphaCentroidX(const Image& image) {
  double sum = 0, weight = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      sum += x * image.pixel(x, y)[3];
      weight += image.pixel(x, y)[3];
    }
  }
  // A fully transparent picture has no centroid; -1 lies left of every pixel and avoids dividing
  // by zero.
  return weight > 0 ? sum / weight : -1;
}

TEST(Performer, SameArgumentsGiveSameBytes) {
  EXPECT_EQ(renderPerformer(160, 90, 0.7).rgba, renderPerformer(160, 90, 0.7).rgba);
  EXPECT_TRUE(renderPerformer(0, 90, 0.0).empty());
}

TEST(Performer, OpaqueFigureOnTransparentBackground) {
  const Image image = renderPerformer(160, 90, 0.0);
  ASSERT_EQ(image.rgba.size(), 160u * 90u * 4u);
  EXPECT_EQ(image.pixel(80, 40)[3], 255) << "torso centre";
  for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 89}, {159, 89}}) {
    EXPECT_EQ(image.pixel(x, y)[3], 0) << x << "," << y;
  }
  // Counts partly transparent pixels, which a figure with hard edges would not have.
  int edge = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      ASSERT_LE(p[0], p[3]) << "premultiplied at " << x << "," << y;
      ASSERT_LE(p[1], p[3]);
      ASSERT_LE(p[2], p[3]);
      edge += p[3] > 0 && p[3] < 255;
    }
  }
  EXPECT_GT(edge, 0) << "antialiased edge";
}

TEST(Performer, FigureSwaysAndSwingsOverTime) {
  const Image a = renderPerformer(160, 90, 0.0), b = renderPerformer(160, 90, 0.5);
  // Comparing bytes alone would pass on a one-pixel change; the centroid must move by more than 3
  // of the 160 pixels.
  EXPECT_GT(std::abs(alphaCentroidX(a) - alphaCentroidX(b)), 3.0);
  EXPECT_NE(a.rgba, b.rgba);
}

}  // namespace
}  // namespace kiln::host
