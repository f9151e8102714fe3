// Small picture files made by the tests: PNG (8 or 16 bits a channel, stored
// deflate blocks, so no zlib is needed), JPEG, BMP and TGA through
// stb_image_write, a one-texel GIF, and the start of pictures the logo
// decoder refuses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kiln::brand::testing {

// RGBA, straight alpha, top row first. With sixteenBits each 8-bit value v is
// written as the 16-bit value v * 257, so a decoder that keeps the high byte
// gets v back.
std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba,
                      bool sixteenBits = false);

// An opaque RGB JPEG of the picture (alpha ignored), quality 95.
std::string encodeJpeg(int width, int height, const std::vector<uint8_t>& rgba);

// The picture as stb_image_write writes it: 32-bit BMP, run-length TGA.
std::string encodeBmp(int width, int height, const std::vector<uint8_t>& rgba);
std::string encodeTga(int width, int height, const std::vector<uint8_t>& rgba);

// A 1 x 1 GIF of one opaque colour.
std::string encodeGif(uint8_t r, uint8_t g, uint8_t b);

// Radiance HDR content that loops stb_image's HDR reader for ever: the
// header, "-Y 1 +X 8", then the start of a run-length scanline (2, 2, 0, 8)
// whose runs lie past the end of the 49 bytes.
std::string hdrScanlinePastEnd();

// A width x height picture of one straight-alpha colour.
std::vector<uint8_t> flatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

void writeBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kiln::brand::testing
