// A logo picture on the CPU: the file read and decoded into 8-bit RGBA, then
// reduced to at most kMaxLogoSide texels a side and premultiplied, ready for
// upload. No GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ffgl/plugin_log.h"

namespace kiln::brand {

inline constexpr int kMaxLogoSide = 2048;
// Logo files from 1 byte up to this size are read; others are refused unread.
inline constexpr uint64_t kMaxLogoFileBytes = 0x3FFFFFF;

// Pictures of more texels than this are not decoded (256 MiB of RGBA).
inline constexpr uint64_t kMaxLogoPixels = uint64_t{1} << 26;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, top row first
};

// Why a logo file gave no picture.
enum class PictureFault {
  kNone,
  kUnreadable,   // missing, a folder, empty, too large to read, or shorter than its size said
  kOtherFormat,  // no header of the formats read (HDR, PSD, text, a cut PNG header, ...)
  kTooLarge,     // more than kMaxLogoPixels texels
  kCorrupt,      // a header of the formats read, but the picture does not decode
};

// Decodes PNG (8 and 16 bits), JPEG, BMP, TGA or GIF bytes into 8-bit RGBA,
// top row first, whatever the file was called. Nothing for corrupt or other
// data, or for pictures of more than `maxPixels` texels; `fault`, when given,
// says which. (The fuzz harness passes a smaller cap so that each input
// decodes in milliseconds.)
std::optional<Picture> decodePicture(const unsigned char* bytes, size_t size,
                                     PictureFault* fault = nullptr,
                                     uint64_t maxPixels = kMaxLogoPixels);

// Reads and decodes the file; nothing when it is missing, empty, larger than
// kMaxLogoFileBytes, shorter than its size said, or does not decode.
std::optional<Picture> readPicture(const std::string& path, PictureFault* fault = nullptr);

// The message said about a logo file that gives no picture (kNone: none).
std::optional<kiln::log::Item> logoFaultItem(PictureFault fault);

// The smallest whole factor f >= 1 that brings both sides to kMaxLogoSide
// or less (integer division).
int logoReduction(int width, int height);

// Reduced by logoReduction into max(1, w / f) x max(1, h / f) texels, each
// the average of its f x f source block with colour weighted by alpha:
// premultiplied RGBA8, also when f is 1.
Picture reduceAndPremultiply(const Picture& picture);

}  // namespace kiln::brand
