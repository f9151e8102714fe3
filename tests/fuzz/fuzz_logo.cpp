// A logo file as the brand layer sees it: decoded (PNG, JPEG, BMP, TGA, GIF)
// and reduced to at most 2048 texels a side, premultiplied.
//
// Pictures are capped at 2^20 texels here instead of the product's 2^26: a
// few bytes can declare a picture near the cap, and decoding 2^26 texels under
// the sanitizers takes seconds, which held the harness to about 50 inputs a
// second. The readers walk the same code for a large picture, only longer;
// the product's cap itself is covered by the ordinary tests.
#include <cstdint>

#include "brand/logo_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 20;
  const auto picture = kiln::brand::decodePicture(data, size, nullptr, kFuzzMaxPixels);
  if (picture) (void)kiln::brand::reduceAndPremultiply(*picture);
  return 0;
}
