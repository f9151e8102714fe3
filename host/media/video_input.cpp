/*
 * Reads video frames through a pipe from an ffmpeg child process. open() learns the picture size
 * first, from ffprobe or from the first picture of a sequence, because the pipe carries bare RGBA
 * bytes with no frame boundaries. next() then cuts the stream into frames of that size,
 * premultiplies them and keeps the latest one to repeat after the end. open() must succeed before
 * next() can deliver anything.
 */
#include "host/media/video_input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/media/frame_sink.h"
#include "host/media/image_io.h"
#include "host/media/shell_quote.h"

#if defined(_WIN32)
#define KILN_POPEN _popen
#define KILN_PCLOSE _pclose
constexpr const char* kNoErrors = " 2>NUL";
constexpr const char* kQuiet = " >NUL 2>&1";
#else
#define KILN_POPEN popen
#define KILN_PCLOSE pclose
constexpr const char* kNoErrors = " 2>/dev/null";
constexpr const char* kQuiet = " >/dev/null 2>&1";
#endif

namespace kiln::host {

namespace {

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::u8path(path).extension().u8string();
  // tolower needs a value in the unsigned char range; a plain char may be negative for bytes of
  // non-ASCII names.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool isSequence(const std::string& input) {
  return lowerExtension(input) == ".png" && input.find('%') != std::string::npos;
}

// What ffprobe says of the first video stream: "codec,width,height".
std::string probe(const std::string& path) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
      "-of csv=p=0 " +
      shellQuoted("file:" + path) + kNoErrors;
  std::FILE* pipe = KILN_POPEN(command.c_str(), "r");
  // An empty result stands for any failure; open() finds no commas in it and reports that there is
  // no video.
  if (pipe == nullptr) return {};
  std::array<char, 256> buffer{};
  std::string out;
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
    out += buffer.data();
  KILN_PCLOSE(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out.substr(0, out.find('\n'));
}

}  // namespace

bool isVideoInput(const std::string& input) {
  static const char* const kVideo[] = {".mp4", ".mov", ".webm", ".mkv", ".avi", ".m4v", ".gif"};
  const std::string ext = lowerExtension(input);
  return isSequence(input) ||
         std::find(std::begin(kVideo), std::end(kVideo), ext) != std::end(kVideo);
}

VideoInput::~VideoInput() {
  // Closing our end of the pipe comes before the wait for ffmpeg, so a looping decode stops too.
  if (pipe_ != nullptr) KILN_PCLOSE(pipe_);
}

bool VideoInput::open(const std::string& path, double fps, bool loop, std::string* error) {
  path_ = path;
  if (std::system((std::string("ffmpeg -version") + kQuiet).c_str()) != 0) {
    *error = "reading the video " + path + " needs ffmpeg (and ffprobe) on the PATH";
    return false;
  }
  // Also serves as the flag for a sequence below: empty means an ordinary file.
  const std::string sequence =
      isSequence(path) ? std::string(" -framerate ") + frameRateText(fps) : "";
  std::string info;
  std::string codec;
  if (sequence.empty()) {
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path))) {
      *error = "no video file " + path;
      return false;
    }
    info = probe(path);
  } else {
    // The first picture of the sequence tells the size.
    Image first;
    // Numbering may start at 1 or 0; the picture found supplies the size for the whole sequence.
    if (!readImage(patternFileName(path, 1), first, error) &&
        !readImage(patternFileName(path, 0), first, error)) {
      *error = "the image sequence " + path + " has no picture 0 or 1";
      return false;
    }
    // Same form as the answer of probe(), so both cases share the parsing below.
    info = "png," + std::to_string(first.width) + "," + std::to_string(first.height);
  }
  // For "vp9,1280,720" a is 3 and b is 8. With no comma at all, a + 1 wraps to 0 and b is npos as
  // well.
  const size_t a = info.find(','), b = info.find(',', a + 1);
  if (a == std::string::npos || b == std::string::npos) {
    *error = "ffmpeg finds no video in " + path;
    return false;
  }
  codec = info.substr(0, a);
  width_ = std::atoi(info.substr(a + 1, b - a - 1).c_str());
  height_ = std::atoi(info.substr(b + 1).c_str());
  // atoi gives 0 for text that is no number, which is refused here too. At the upper limit one
  // frame takes 16384 * 16384 * 4 bytes, 1 GiB.
  if (width_ <= 0 || height_ <= 0 || width_ > 16384 || height_ > 16384) {
    *error = "the video " + path + " has no usable size";
    return false;
  }
  // VP9 and VP8 carry their alpha where only libvpx decodes it.
  std::string decoder;
  // The option applies to the input only because it stands before -i in the command.
  if (codec == "vp9") decoder = " -c:v libvpx-vp9";
  if (codec == "vp8") decoder = " -c:v libvpx";
  const std::string command =
      "ffmpeg -v error -nostdin" + std::string(loop ? " -stream_loop -1" : "") + sequence +
      decoder + " -i " + shellQuoted((sequence.empty() ? "file:" : "") + path) + " -vf " +
      shellQuoted("fps=" + frameRateText(fps)) + " -f rawvideo -pix_fmt rgba -" + kNoErrors;
#if defined(_WIN32)
  // Text mode would translate line-end bytes inside the pixels and shift the frames.
  pipe_ = KILN_POPEN(command.c_str(), "rb");
#else
  pipe_ = KILN_POPEN(command.c_str(), "r");
#endif
  // A started pipe does not mean that ffmpeg can decode the file; since its messages are
  // discarded, that shows up in next() as a missing first frame.
  if (pipe_ == nullptr) {
    *error = "cannot start ffmpeg for " + path;
    return false;
  }
  return true;
}

bool VideoInput::next(Image& frame, std::string* error) {
  if (!ended_ && pipe_ != nullptr) {
    Image read(width_, height_);
    const size_t got = std::fread(read.rgba.data(), 1, read.rgba.size(), pipe_);
    // A short read means the stream is over; a partial frame is dropped and last_ keeps the
    // previous whole one.
    if (got == read.rgba.size()) {
      // ffmpeg's rgba output has straight alpha.
      premultiply(read);
      last_ = std::move(read);
    } else {
      ended_ = true;
    }
  }
  if (last_.empty()) {
    *error = "ffmpeg gave no frame of " + path_;
    return false;
  }
  // A copy, since last_ may have to be handed out again.
  frame = last_;
  return true;
}

}  // namespace kiln::host
