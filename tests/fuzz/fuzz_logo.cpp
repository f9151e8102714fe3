// A logo file as the brand layer sees it: decoded (PNG, JPEG, BMP, TGA, GIF)
// and reduced to at most 2048 texels a side, premultiplied.
#include <cstdint>

#include "brand/logo_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto picture = kiln::brand::decodePicture(data, size);
  if (picture) (void)kiln::brand::reduceAndPremultiply(*picture);
  return 0;
}
