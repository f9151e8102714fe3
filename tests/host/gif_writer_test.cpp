#include "host/gif_writer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kiln::host {
namespace {

// Noise defeats LZW's dictionary, so a frame this size passes the 4095-code
// reset several times; a quarter of it is transparent.
Image noiseFrame(int width, int height, uint32_t seed) {
  Image image(width, height);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    const uint8_t a = (seed >> 30) == 0 ? 0 : 255;
    for (int c = 0; c < 3; ++c) {
      image.rgba[i + c] = a ? static_cast<uint8_t>(seed >> (8 * c)) : 0;
    }
    image.rgba[i + 3] = a;
  }
  return image;
}

TEST(GifWriter, DecodesToTheFramesWithinPaletteSteps) {
  const int w = 97, h = 61;
  const std::string path = ::testing::TempDir() + "host_anim.gif";
  std::vector<Image> frames = {noiseFrame(w, h, 1), noiseFrame(w, h, 2), noiseFrame(w, h, 3)};
  GifWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(path, w, h, 25, &error)) << error;
  for (const Image& f : frames) ASSERT_TRUE(writer.addFrame(f));
  EXPECT_FALSE(writer.addFrame(Image(w + 1, h))) << "size must match";
  ASSERT_TRUE(writer.close());

  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  int* delays = nullptr;
  int dw = 0, dh = 0, count = 0, channels = 0;
  stbi_uc* decoded = stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                               &delays, &dw, &dh, &count, &channels, 4);
  ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
  ASSERT_EQ(count, 3);
  ASSERT_EQ(dw, w);
  ASSERT_EQ(dh, h);
  EXPECT_EQ(delays[0], 40);
  const int steps[3] = {26, 22, 26};  // half a level of the 6x7x6 cube, rounded up
  for (int f = 0; f < count; ++f) {
    const stbi_uc* got = decoded + static_cast<size_t>(f) * w * h * 4;
    const std::vector<uint8_t>& want = frames[f].rgba;
    for (size_t i = 0; i < want.size(); i += 4) {
      ASSERT_EQ(got[i + 3], want[i + 3]) << "frame " << f << " pixel " << i / 4;
      for (int c = 0; c < 3 && want[i + 3]; ++c) {
        ASSERT_LE(std::abs(got[i + c] - want[i + c]), steps[c])
            << "frame " << f << " pixel " << i / 4 << " channel " << c;
      }
    }
  }
  stbi_image_free(decoded);
  std::free(delays);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kiln::host
