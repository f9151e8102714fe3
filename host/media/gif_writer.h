// Animated GIF89a output with one palette for the whole clip, chosen from its
// first frame (GifPalette), with a transparent entry for pixels with alpha
// below one half. Frames loop forever.
// A GIF counts time in hundredths of a second; frame n (from 0) starts at
// round(100 n / fps) of them, so the delays add up to the clip's length
// instead of drifting.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/core/image.h"
#include "host/media/gif_palette.h"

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
  double fps_ = 25;
  int framesWritten_ = 0;
  bool ok_ = true;
  std::unique_ptr<GifPalette> palette_;  // made with the first frame

  // The header and the palette, written before the first frame.
  bool writeHeader(const Image& firstFrame);
};

// The delay, in hundredths of a second, of frame `index` (from 0) at `fps`.
int gifFrameDelay(int index, double fps);

}  // namespace kiln::host
