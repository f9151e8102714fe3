// Small picture files made by the tests: PNG (8 or 16 bits a channel, stored
// deflate blocks, so no zlib is needed) and JPEG through stb_image_write.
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

// A width x height picture of one straight-alpha colour.
std::vector<uint8_t> flatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

void writeBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kiln::brand::testing
