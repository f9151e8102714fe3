// Animated GIF89a output with a fixed palette: a 6x7x6 colour cube plus one
// transparent entry for pixels with alpha below one half. Frames loop forever.
#pragma once

#include <cstdio>
#include <string>

#include "image.h"

namespace kiln::host {

class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  // Writes the header for frames of the given size shown at `fps`.
  bool open(const std::string& path, int width, int height, double fps, std::string* error);
  // Appends one premultiplied picture of the size given to open().
  bool addFrame(const Image& frame);
  // Writes the trailer and closes the file; false when any write failed.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  int width_ = 0, height_ = 0;
  int delayCentiseconds_ = 0;
  bool ok_ = true;
};

// The palette index a premultiplied pixel is written with (255: transparent).
int gifPaletteIndex(const uint8_t* premultipliedRgba);

}  // namespace kiln::host
