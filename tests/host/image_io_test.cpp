/*
 * Writes small pictures to a temporary PNG and reads them back, once through readImage and once
 * through stb_image directly. The first route shows that premultiplied pixels come back byte for
 * byte. The second shows what the file itself holds, which matching errors in writer and reader
 * could hide.
 */
#include "host/media/image_io.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>

#include "scoped.h"

namespace kiln::host {
namespace {

std::string tempPath(const std::string& name) { return kiln::testing::processTempPath(name); }

// Every premultiplied value pair (colour <= alpha) survives a PNG round trip.
TEST(ImageIo, PngRoundTripKeepsEveryPremultipliedPixel) {
  Image image(256, 256);
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      uint8_t* p = image.pixel(c, a);
      // Capping c at a keeps each channel at or below alpha: a=100 and c=200 give v=100 and the
      // pixel 100, 50, 0, 100.
      const int v = c <= a ? c : a;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v / 2);
      p[2] = static_cast<uint8_t>(a - v);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  const std::string path = tempPath("host_roundtrip.png");
  std::string error;
  ASSERT_TRUE(writePng(path, image, &error)) << error;
  Image back;
  ASSERT_TRUE(readImage(path, back, &error)) << error;
  ASSERT_EQ(back.width, 256);
  ASSERT_EQ(back.height, 256);
  EXPECT_EQ(back.rgba, image.rgba);
  std::remove(path.c_str());
}

TEST(ImageIo, FileHoldsStraightAlphaAndTopRowFirst) {
  Image image(2, 2);
  const uint8_t halfRed[4] = {64, 0, 0, 128};
  std::copy(halfRed, halfRed + 4, image.pixel(0, 0));
  const std::string path = tempPath("host_straight.png");
  ASSERT_TRUE(writePng(path, image, nullptr));
  int w = 0, h = 0, n = 0;
  stbi_uc* raw = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(raw, nullptr);
  // Straight red is 64 * 255 / 128 = 127.5, rounded up to 128. A file with its rows flipped would
  // have a transparent pixel here and fail as well.
  EXPECT_EQ(raw[0], 128);
  EXPECT_EQ(raw[3], 128);
  EXPECT_EQ(raw[4 * 3 + 3], 0);
  stbi_image_free(raw);
  std::remove(path.c_str());
}

TEST(ImageIo, MissingFileIsAnErrorWithThePath) {
  Image image;
  std::string error;
  EXPECT_FALSE(readImage(tempPath("no_such_picture.png"), image, &error));
  EXPECT_NE(error.find("no_such_picture.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace kiln::host
