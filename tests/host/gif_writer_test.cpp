#include "host/media/gif_writer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "scoped.h"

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

struct Decoded {
  std::vector<Image> frames;
  std::vector<int> delays;  // milliseconds
};

Decoded writeAndDecode(const std::vector<Image>& frames, double fps) {
  const std::string path = kiln::testing::processTempPath("host_anim.gif");
  GifWriter writer;
  std::string error;
  EXPECT_TRUE(writer.open(path, frames[0].width, frames[0].height, fps, &error)) << error;
  for (const Image& f : frames) EXPECT_TRUE(writer.addFrame(f));
  EXPECT_FALSE(writer.addFrame(Image(frames[0].width + 1, frames[0].height))) << "size must match";
  EXPECT_TRUE(writer.close());

  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  int* delays = nullptr;
  int w = 0, h = 0, count = 0, channels = 0;
  stbi_uc* pixels = stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays,
                                              &w, &h, &count, &channels, 4);
  Decoded out;
  if (!pixels) {
    ADD_FAILURE() << stbi_failure_reason();
    return out;
  }
  for (int f = 0; f < count; ++f) {
    Image frame(w, h);
    std::copy(pixels + static_cast<size_t>(f) * w * h * 4,
              pixels + static_cast<size_t>(f + 1) * w * h * 4, frame.rgba.begin());
    out.frames.push_back(frame);
    out.delays.push_back(delays[f]);
  }
  stbi_image_free(pixels);
  std::free(delays);
  std::remove(path.c_str());
  return out;
}

// Largest and mean difference of the colour of opaque pixels; alpha must
// come back exactly (opaque or transparent).
void compare(const Image& want, const Image& got, int& worst, double& mean, const char* what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  worst = 0;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < want.rgba.size(); i += 4) {
    ASSERT_EQ(got.rgba[i + 3], want.rgba[i + 3]) << what << " pixel " << i / 4;
    for (int c = 0; c < 3 && want.rgba[i + 3]; ++c) {
      const int d = std::abs(got.rgba[i + c] - want.rgba[i + c]);
      worst = std::max(worst, d);
      sum += d;
      ++n;
    }
  }
  mean = n ? sum / n : 0;
}

// Noise passes LZW's 4095-code reset several times per frame.
TEST(GifWriter, NoiseFramesDecodeWithTheirTransparencyAndCloseColours) {
  const std::vector<Image> frames = {noiseFrame(97, 61, 1), noiseFrame(97, 61, 2),
                                     noiseFrame(97, 61, 3)};
  const Decoded decoded = writeAndDecode(frames, 25);
  ASSERT_EQ(decoded.frames.size(), 3u);
  EXPECT_EQ(decoded.delays[0], 40);
  for (size_t f = 0; f < frames.size(); ++f) {
    int worst = 0;
    double mean = 0;
    compare(frames[f], decoded.frames[f], worst, mean, "noise");
    EXPECT_LE(mean, 14.0) << "frame " << f;
    EXPECT_LE(worst, 52) << "frame " << f;
  }
}

// The palette follows the first frame: a dark gradient of 160 shades keeps
// them (to five bits a channel) instead of collapsing into a few blotches,
// and a colour that appears only later finds its nearest entry.
TEST(GifWriter, PaletteKeepsTheShadesOfTheFirstFrame) {
  Image gradient(160, 8), later(160, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 160; ++x) {
      uint8_t* p = gradient.pixel(x, y);
      p[0] = static_cast<uint8_t>(8 + x / 4);
      p[1] = static_cast<uint8_t>(6 + x / 5);
      p[2] = static_cast<uint8_t>(20 + x / 2);
      p[3] = 255;
      uint8_t* q = later.pixel(x, y);
      std::copy(p, p + 4, q);
      if (y == 0) {
        q[0] = 0;
        q[1] = 255;
        q[2] = 0;
      }
    }
  }
  const Decoded decoded = writeAndDecode({gradient, later}, 30);
  ASSERT_EQ(decoded.frames.size(), 2u);
  int worst = 0;
  double mean = 0;
  compare(gradient, decoded.frames[0], worst, mean, "gradient");
  EXPECT_LE(worst, 4);
  compare(later, decoded.frames[1], worst, mean, "later");
  EXPECT_LE(worst, 4);
}

}  // namespace
}  // namespace kiln::host
