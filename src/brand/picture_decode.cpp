// Logo pictures decoded with stb_image (compiled once, in stb/), from memory
// only.
#include <stb/stb_image.h>

#include <cstring>

#include "brand/logo_picture.h"

namespace kiln::brand {

std::optional<Picture> decodePicture(const unsigned char* bytes, size_t size) {
  if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  // A few bytes can announce a huge picture; such a picture is refused
  // before the decoder allocates for it.
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) ||
      width <= 0 || height <= 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxLogoPixels) {
    return std::nullopt;
  }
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
  }
  stbi_image_free(pixels);
  return picture;
}

}  // namespace kiln::brand
