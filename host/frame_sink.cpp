/*
 * Picks one of three outputs by the suffix of the output name and sends each frame there: to a GIF
 * writer, down a pipe into ffmpeg, or into numbered PNG files in a folder. open() sets kind_,
 * which write() and close() switch on, so it must have succeeded before either is called. For
 * video the sink owns pipe_: close() gives it up and judges the encoder's exit status, while the
 * destructor just closes a pipe that is still open.
 */
#include "frame_sink.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "image_io.h"

#if defined(_WIN32)
#define KILN_POPEN _popen
#define KILN_PCLOSE _pclose
#else
#include <sys/wait.h>
#define KILN_POPEN popen
#define KILN_PCLOSE pclose
#endif

namespace kiln::host {
namespace {

// The suffix must be in lower case, as just the text's characters are lowered: "OUT.GIF" matches
// ".gif".
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
        suffix[i]) {
      return false;
    }
  }
  return true;
}

// One argument for the command interpreter that popen runs.
std::string quoted(const std::string& text) {
#if defined(_WIN32)
  return "\"" + text + "\"";
#else
  std::string out = "'";
  // A POSIX shell expands nothing inside single quotes, so the quote alone needs care: close the
  // string, add an escaped quote, open it again.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
#endif
}

#if defined(_WIN32)
constexpr const char* kQuiet = " >NUL 2>&1";
#else
constexpr const char* kQuiet = " >/dev/null 2>&1";
#endif

}  // namespace

FrameSink::~FrameSink() {
  if (pipe_) KILN_PCLOSE(pipe_);
}

bool FrameSink::open(const std::string& out, int width, int height, double fps,
                     std::string* error) {
  out_ = out;
  if (endsWithIgnoringCase(out, ".gif")) {
    kind_ = Kind::kGif;
    return gif_.open(out, width, height, fps, error);
  }
  if (endsWithIgnoringCase(out, ".mp4")) {
    kind_ = Kind::kVideo;
    // A trial run, because popen starts a shell and can succeed even when that shell finds no
    // ffmpeg.
    if (std::system((std::string("ffmpeg -version") + kQuiet).c_str()) != 0) {
      *error = "writing " + out + " needs ffmpeg on the PATH";
      return false;
    }
#if !defined(_WIN32)
    // A failing encoder must give a write error here, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "-s %dx%d -r %.6g", width, height, fps);
    // Raw frames carry no header, hence the size and rate on the command line. The pad filter
    // rounds each side up to even, which yuv420p needs: 641x361 becomes 642x362.
    const std::string command =
        std::string("ffmpeg -y -loglevel error -f rawvideo -pix_fmt rgba ") + geometry +
        " -i - -vf " + quoted("pad=ceil(iw/2)*2:ceil(ih/2)*2") + " -c:v libx264 -pix_fmt yuv420p " +
        quoted(out);
#if defined(_WIN32)
    // Text mode on Windows would turn each 0x0A byte of the pixels into two bytes.
    pipe_ = KILN_POPEN(command.c_str(), "wb");
#else
    pipe_ = KILN_POPEN(command.c_str(), "w");
#endif
    if (!pipe_) {
      *error = "cannot start ffmpeg";
      return false;
    }
    return true;
  }
  kind_ = Kind::kFolder;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(out), ec);
  if (ec) {
    *error = "cannot create folder " + out + ": " + ec.message();
    return false;
  }
  return true;
}

bool FrameSink::write(int number, const Image& frame, std::string* error) {
  switch (kind_) {
    case Kind::kGif:
      if (gif_.addFrame(frame)) return true;
      *error = "cannot write the GIF frame";
      return false;
    case Kind::kVideo:
      if (std::fwrite(frame.rgba.data(), 1, frame.rgba.size(), pipe_) == frame.rgba.size()) {
        return true;
      }
      *error = "ffmpeg stopped taking frames";
      return false;
    case Kind::kFolder:
      break;
  }
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", number);
  return writePng(out_ + "/" + name, frame, error);
}

bool FrameSink::close(std::string* error) {
  switch (kind_) {
    case Kind::kGif:
      if (gif_.close()) return true;
      *error = "cannot finish " + out_;
      return false;
    case Kind::kVideo: {
      const int status = KILN_PCLOSE(pipe_);
      // Keeps the destructor from closing the pipe a second time.
      pipe_ = nullptr;
#if defined(_WIN32)
      const bool ok = status == 0;
#else
      // WEXITSTATUS has a meaning only when WIFEXITED holds.
      const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
      if (!ok) *error = "ffmpeg could not write " + out_;
      return ok;
    }
    case Kind::kFolder:
      return true;
  }
  return true;
}

}  // namespace kiln::host
