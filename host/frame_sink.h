// Where rendered frames go, chosen by the output name: numbered PNG files in
// a folder ("DIR/frame_0001.png", ...), one animated GIF ("*.gif"), or an
// H.264 MP4 ("*.mp4") encoded by an installed ffmpeg from raw frames piped to
// it (premultiplied colour over black, as a video has no alpha).
#pragma once

#include <cstdio>
#include <string>

#include "gif_writer.h"
#include "image.h"

namespace kiln::host {

class FrameSink {
 public:
  FrameSink() = default;
  FrameSink(const FrameSink&) = delete;
  FrameSink& operator=(const FrameSink&) = delete;
  ~FrameSink();

  bool open(const std::string& out, int width, int height, double fps, std::string* error);
  // Frames are numbered from 1.
  bool write(int number, const Image& frame, std::string* error);
  bool close(std::string* error);

 private:
  enum class Kind { kFolder, kGif, kVideo };
  Kind kind_ = Kind::kFolder;
  std::string out_;
  GifWriter gif_;
  std::FILE* pipe_ = nullptr;
};

}  // namespace kiln::host
