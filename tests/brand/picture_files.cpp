#include "picture_files.h"

#include <stb/stb_image_write.h>

#include <fstream>

namespace kiln::brand::testing {

namespace {

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, crc32(body));
}

// zlib stream of stored blocks.
std::string storedZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba, bool sixteenBits) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header += std::string{static_cast<char>(sixteenBits ? 16 : 8), 6, 0, 0, 0};
  chunk(png, "IHDR", header);
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width * 4; ++x) {
      const uint8_t v = rgba[static_cast<size_t>(y) * width * 4 + x];
      raw.push_back(static_cast<char>(v));
      if (sixteenBits) raw.push_back(static_cast<char>(v));
    }
  }
  chunk(png, "IDAT", storedZlib(raw));
  chunk(png, "IEND", "");
  return png;
}

std::string encodeJpeg(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
      },
      &out, width, height, 4, rgba.data(), 95);
  return out;
}

namespace {
void appendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}
}  // namespace

std::string encodeBmp(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_bmp_to_func(appendTo, &out, width, height, 4, rgba.data());
  return out;
}

std::string encodeTga(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_tga_to_func(appendTo, &out, width, height, 4, rgba.data());
  return out;
}

std::string encodeGif(uint8_t r, uint8_t g, uint8_t b) {
  // Two-colour global table (the first is the texel's), one image of one
  // LZW block that holds the code of colour 0.
  std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), 0, 0, 0};
  gif += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
  return gif;
}

std::string hdrScanlinePastEnd() {
  return std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\x02\x02\x00\x08", 49);
}

std::vector<uint8_t> flatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                 uint8_t a) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = a;
  }
  return rgba;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kiln::brand::testing
