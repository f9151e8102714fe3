// Logo pictures decoded with stb_image (compiled once, in stb/), from memory
// only.
#include <stb/stb_image.h>

#include <cstring>

#include "brand/logo_picture.h"

namespace kiln::brand {

std::optional<Picture> decodePicture(const unsigned char* bytes, size_t size, PictureFault* fault,
                                     uint64_t maxPixels) {
  PictureFault unused = PictureFault::kNone;
  PictureFault& why = fault != nullptr ? *fault : unused;
  why = PictureFault::kUnreadable;
  if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  // stb_image is built with the PNG, JPEG, BMP, TGA and GIF readers only and picks
  // one by content. The TGA reader is the one without a signature, but it
  // wants a colour-map type of 0 or 1 in the second byte, which the other
  // formats' signatures never have ('?' of "#?RADIANCE" and "#?RGBE", 'B' of
  // "8BPS", '1'..'7' of "P1".."P7", 0x80 of PIC's 0x53 0x80 0xF6 0x34): such
  // content is refused here as no reader's, and never reaches a decoder.
  // A header that a reader's signature test takes but its own check refuses
  // (a PNG cut inside its header) ends here too.
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) {
    why = PictureFault::kOtherFormat;
    return std::nullopt;
  }
  if (width <= 0 || height <= 0) {
    why = PictureFault::kCorrupt;
    return std::nullopt;
  }
  // A few bytes can announce a huge picture; such a picture is refused
  // before the decoder allocates for it.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels) {
    why = PictureFault::kTooLarge;
    return std::nullopt;
  }
  why = PictureFault::kCorrupt;
  stbi_uc* pixels =
      stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  std::optional<Picture> picture;
  if (width > 0 && height > 0) {
    picture.emplace();
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(static_cast<size_t>(width) * height * 4);
    std::memcpy(picture->rgba.data(), pixels, picture->rgba.size());
    why = PictureFault::kNone;
  }
  stbi_image_free(pixels);
  return picture;
}

}  // namespace kiln::brand
