// Where rendered frames go, chosen by the output name: numbered PNG files in
// a folder ("DIR/frame_0001.png", ...) or after a pattern ("shot_%04d.png"),
// one animated GIF ("*.gif"), a video encoded by an installed ffmpeg from raw
// frames piped to it — H.264 MP4 ("*.mp4", premultiplied colour over black,
// as it has no alpha), ProRes 4444 with alpha ("*.mov") or VP9 with alpha
// ("*.webm") — or a contact sheet of evenly spaced frames.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/core/image.h"

namespace kiln::host {

enum class OutputKind { kFolder, kPngPattern, kGif, kVideo, kProRes, kVp9 };

// Whether the kind keeps the frames' transparency.
bool keepsAlpha(OutputKind kind);

// What `out` names: a .gif, .mp4, .mov or .webm file, a .png name with one frame-number
// field ("%d" or "%0Nd", N from 1 to 9; "%%" is a percent sign), or a folder
// (an existing one, a name ending in a slash, or a name without an
// extension). Nothing, with a reason, for any other name.
std::optional<OutputKind> outputKind(const std::string& out, std::string* error);

// The file of frame `number` for a pattern that outputKind accepted.
std::string patternFileName(const std::string& pattern, int number);

// The frame rate as ffmpeg reads it: whole rates as they are, the
// 1000/1001 television rates as that fraction (29.97 and 23.976 mean
// 30000/1001 and 24000/1001), others to 1/1000.
std::string frameRateText(double fps);

struct ClipInfo {
  int width = 0, height = 0;
  int frames = 0;
  double fps = 30, bpm = 120;
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Frames are numbered from 1 and come in order.
  virtual bool write(int number, const Image& frame, std::string* error) = 0;
  // A note on frame `number` (the song clock of a timed lyric), given before
  // the frame is written; only the contact sheet shows it.
  virtual void noteFrame(int number, const std::string& note) {}
  // Finishes the output; false with a reason when it is not complete.
  virtual bool close(std::string* error) = 0;
};

// A sink for an output name that outputKind accepted. Null with a reason
// when it cannot be opened (a folder that cannot be made, no ffmpeg, ...).
std::unique_ptr<FrameSink> openFrameSink(const std::string& out, const ClipInfo& clip,
                                         std::string* error);

// Whether an output that outputKind accepted can be written, before any
// frame is made: its folder exists or is made (only the last folder of the
// path is ever made) and a file can be created there. False with a reason.
bool checkOutputWritable(const std::string& out, std::string* error);
// The same for one file (the contact sheet).
bool checkFileWritable(const std::string& file, std::string* error);

// A sink that keeps the frames a contact sheet shows and writes the sheet as
// a PNG file when closed.
std::unique_ptr<FrameSink> openContactSheet(const std::string& path, const ClipInfo& clip,
                                            std::string* error);

}  // namespace kiln::host
