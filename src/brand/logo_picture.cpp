#include "brand/logo_picture.h"

#include <algorithm>

#include "brand/logo_files.h"
#include "platform/platform.h"

namespace kiln::brand {

std::optional<Picture> readPicture(const std::string& path, PictureFault* fault) {
  if (fault != nullptr) *fault = PictureFault::kUnreadable;
  const std::string fsPath = fileSystemPath(path);
  const auto status = platform::fileStatus(fsPath);
  // The size first, so that an oversized file is never read.
  if (!status || status->isDirectory || status->size < 1 || status->size > kMaxLogoFileBytes)
    return std::nullopt;
  std::vector<unsigned char> bytes;
  if (!platform::readFile(fsPath, bytes, kMaxLogoFileBytes) || bytes.empty()) return std::nullopt;
  return decodePicture(bytes.data(), bytes.size(), fault);
}

std::optional<kiln::log::Item> logoFaultItem(PictureFault fault) {
  switch (fault) {
    case PictureFault::kNone:
      break;
    case PictureFault::kUnreadable:
      return kiln::log::Item::kLogoUnreadable;
    case PictureFault::kOtherFormat:
      return kiln::log::Item::kLogoOtherFormat;
    case PictureFault::kTooLarge:
      return kiln::log::Item::kLogoTooLarge;
    case PictureFault::kCorrupt:
      return kiln::log::Item::kLogoCorrupt;
  }
  return std::nullopt;
}

int logoReduction(int width, int height) {
  int f = 1;
  while (width / f > kMaxLogoSide || height / f > kMaxLogoSide) ++f;
  return f;
}

Picture reduceAndPremultiply(const Picture& picture) {
  const int w = picture.width, h = picture.height;
  const int f = logoReduction(w, h);
  Picture out;
  out.width = std::max(1, w / f);
  out.height = std::max(1, h / f);
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (int oy = 0; oy < out.height; ++oy) {
    for (int ox = 0; ox < out.width; ++ox) {
      // Columns and rows past width * f (or height * f) are dropped. A side
      // shorter than f (a picture more than about 2048 times wider than it
      // is high, or the reverse) gives a block that reaches past the
      // picture: it is averaged over the source texels that exist, so the
      // texel keeps the block's true colour and coverage.
      const int x0 = ox * f, x1 = std::min(x0 + f, w);
      const int y0 = oy * f, y1 = std::min(y0 + f, h);
      double r = 0, g = 0, b = 0, a = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * w + x0) * 4];
        for (int x = x0; x < x1; ++x, p += 4) {
          const double alpha = p[3];
          r += p[0] * alpha / 255.0;
          g += p[1] * alpha / 255.0;
          b += p[2] * alpha / 255.0;
          a += alpha;
        }
      }
      const double area = static_cast<double>(x1 - x0) * (y1 - y0);
      uint8_t* o = &out.rgba[(static_cast<size_t>(oy) * out.width + ox) * 4];
      const double sums[4] = {r, g, b, a};
      for (int c = 0; c < 4; ++c) {
        const int v = static_cast<int>(sums[c] / area + 0.5);
        o[c] = static_cast<uint8_t>(std::min(v, 255));
      }
    }
  }
  return out;
}

}  // namespace kiln::brand
