// A video or an image sequence as the input of a render, decoded by an
// installed ffmpeg into frames at the render's rate (ffmpeg's fps filter
// resamples the source's own rate), alpha kept where the codec has it
// (ProRes 4444, VP9 with alpha, PNG in MOV). Frames come premultiplied, at
// the source's size.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/core/image.h"

namespace kiln::host {

// Whether an --input names a video or an image sequence: a video file
// extension (.mp4 .mov .webm .mkv .avi .m4v .gif) or a name with a
// frame-number field ("shots/%04d.png").
bool isVideoInput(const std::string& input);

class VideoInput {
 public:
  VideoInput() = default;
  ~VideoInput();
  VideoInput(const VideoInput&) = delete;
  VideoInput& operator=(const VideoInput&) = delete;

  // Starts decoding at `fps` frames a second. With `loop` the source starts
  // again when it ends; otherwise its last frame stays. False with a reason
  // (no ffmpeg, a file it cannot read, no video stream).
  bool open(const std::string& path, double fps, bool loop, std::string* error);

  int width() const { return width_; }
  int height() const { return height_; }

  // The next frame; the last one again once a source without looping ended.
  // False with a reason when not even one frame came.
  bool next(Image& frame, std::string* error);

 private:
  std::string path_;
  std::FILE* pipe_ = nullptr;
  int width_ = 0, height_ = 0;
  Image last_;
  bool ended_ = false;
};

}  // namespace kiln::host
