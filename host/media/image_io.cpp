#include "host/media/image_io.h"

#include <cstdio>
#include <memory>

// stb's decoder and encoder, compiled once in src/stb/ (UTF-8 file names on
// every platform).
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace kiln::host {

bool readImage(const std::string& path, Image& out, std::string* error) {
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load(path.c_str(), &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    if (error) {
      // stb_image is built with the PNG, JPEG, BMP, TGA and GIF readers only
      // (src/stb/stb_image_impl.cpp); a file none of them takes gets this.
      const std::string reason = stbi_failure_reason();
      *error = "cannot read picture " + path + ": " +
               (reason == "unknown image type" ? "no PNG, JPEG, BMP, TGA or GIF picture" : reason);
    }
    return false;
  }
  out = Image(width, height);
  std::copy(pixels.get(), pixels.get() + out.rgba.size(), out.rgba.begin());
  premultiply(out);
  return true;
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
  Image straight = image;
  unpremultiply(straight);
  if (!stbi_write_png(path.c_str(), straight.width, straight.height, 4, straight.rgba.data(),
                      straight.width * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

void premultiply(Image& image) {
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      image.rgba[i + c] = static_cast<uint8_t>((image.rgba[i + c] * a + 127) / 255);
    }
  }
}

void unpremultiply(Image& image) {
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      const unsigned v = a == 0 ? 0 : (image.rgba[i + c] * 255 + a / 2) / a;
      image.rgba[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

}  // namespace kiln::host
