/*
 * Picks an output format from a file name and turns a run of rendered frames into it. A name is
 * first sorted into a kind; the opener then makes the folder and builds the matching sink, which
 * takes the frames in order and is closed at the end. PNG frames are complete as each is written,
 * while the GIF, the ffmpeg video and the contact sheet are finished only by close, so its result
 * matters. The writability checks apply the same kinds and folder rules before any rendering.
 */
#include "host/media/frame_sink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/media/contact_sheet.h"
#include "host/media/gif_writer.h"
#include "host/media/image_io.h"
#include "host/media/shell_quote.h"

#if defined(_WIN32)
#include <process.h>
#define KILN_POPEN _popen
#define KILN_PCLOSE _pclose
#else
#include <sys/wait.h>
#include <unistd.h>
#define KILN_POPEN popen
#define KILN_PCLOSE pclose
#endif

namespace kiln::host {
namespace {

// Goes into the ffmpeg log's name, so that two processes running at once do not share a log.
long processId() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

// The extension with its dot, or empty. A name such as ".gif" alone has none for std::filesystem,
// so outputKind takes it for a folder.
std::string lowerExtension(const std::string& out) {
  const std::filesystem::path path = std::filesystem::u8path(out);
  std::string ext = path.extension().u8string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The position and length of the one frame-number field of a pattern; false
// when there is not exactly one, or any other '%' conversion.
bool findNumberField(const std::string& pattern, size_t& at, size_t& length) {
  int fields = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    // Takes one width digit at most, and only after a zero: "%04d" gives length 4, while "%4d" and
    // "%012d" fail at the check for 'd'.
    if (j + 1 < pattern.size() && pattern[j] == '0' && pattern[j + 1] >= '1' &&
        pattern[j + 1] <= '9') {
      j += 2;
    }
    if (j >= pattern.size() || pattern[j] != 'd') return false;
    at = i;
    length = j + 1 - i;
    ++fields;
    i = j;
  }
  return fields == 1;
}

#if defined(_WIN32)
constexpr const char* kQuiet = " >NUL 2>&1";
#else
constexpr const char* kQuiet = " >/dev/null 2>&1";
#endif

// Makes an output's folder, the last one of its path only: a folder whose
// parent does not exist is a mistyped path, not one to create.
bool makeFolder(std::filesystem::path folder, std::string* error) {
  // Without this, "dir/" would have the missing "dir" as its own parent and be refused.
  if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();  // "dir/"
  if (folder.empty()) return true;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
    *error = "the folder " + parent.u8string() +
             " does not exist (kiln-host makes only the last folder of an output path)";
    return false;
  }
  std::filesystem::create_directory(folder, ec);
  if (ec) {
    *error = "cannot create folder " + folder.u8string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Whether `file` can be written: opened for writing and, when it did not
// exist, removed again.
bool probeWrite(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);
  errno = 0;
  bool ok = false;
  if (existed) {
    // Opening for reading and writing keeps the existing file's contents; an output-only open
    // would empty it.
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    ok = stream.is_open();
  } else {
    std::ofstream stream(file, std::ios::binary);
    ok = stream.is_open();
  }
  if (!ok) {
    *error = "cannot write " + file.u8string() +
             (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  // The stream has left its scope and is closed by now, which Windows needs before the file can be
  // removed.
  if (!existed) std::filesystem::remove(file, ec);
  return true;
}

// The last few lines ffmpeg wrote to its log, for a message.
std::string lastLines(const std::string& path, size_t count) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  std::string out;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    out += (out.empty() ? "" : " / ") + lines[i];
  return out;
}

class PngSink : public FrameSink {
 public:
  // `folder` set: DIR/frame_0001.png; else the pattern.
  PngSink(std::string out, bool folder) : out_(std::move(out)), folder_(folder) {}
  bool write(int number, const Image& frame, std::string* error) override {
    if (!folder_) return writePng(patternFileName(out_, number), frame, error);
    char name[32];
    // Four digits are a minimum, not a limit: frame 12345 becomes frame_12345.png, and the longest
    // int still fits the buffer.
    std::snprintf(name, sizeof name, "frame_%04d.png", number);
    return writePng(out_ + "/" + name, frame, error);
  }
  bool close(std::string*) override { return true; }

 private:
  std::string out_;
  bool folder_;
};

// Frame numbers are ignored: frames land in the GIF in the order they arrive. openFrameSink calls
// open before it hands the sink out.
class GifSink : public FrameSink {
 public:
  explicit GifSink(std::string out) : out_(std::move(out)) {}
  bool open(const ClipInfo& clip, std::string* error) {
    return gif_.open(out_, clip.width, clip.height, clip.fps, error);
  }
  bool write(int, const Image& frame, std::string* error) override {
    if (gif_.addFrame(frame)) return true;
    *error = "cannot write a frame of " + out_;
    return false;
  }
  bool close(std::string* error) override {
    if (gif_.close()) return true;
    *error = "cannot finish " + out_;
    return false;
  }

 private:
  std::string out_;
  GifWriter gif_;
};

// Pipes raw frames into an ffmpeg process it owns. ffmpeg's messages go to a temporary log, which
// is quoted in errors and removed with the object.
class VideoSink : public FrameSink {
 public:
  VideoSink(std::string out, OutputKind kind) : out_(std::move(out)), kind_(kind) {
    static int count = 0;
    log_ = (std::filesystem::temp_directory_path() /
            ("kiln-host-ffmpeg-" + std::to_string(processId()) + "-" + std::to_string(++count) +
             ".log"))
               .u8string();
  }
  // A sink dropped without close still ends its ffmpeg here. The pipe goes first because ffmpeg
  // may write to the log until it exits.
  ~VideoSink() override {
    if (pipe_) KILN_PCLOSE(pipe_);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::u8path(log_), ec);
  }
  bool open(const ClipInfo& clip, std::string* error) {
    // Tried first because popen starts a shell and can succeed even when ffmpeg itself is missing.
    if (std::system((std::string("ffmpeg -version") + kQuiet).c_str()) != 0) {
      *error = "writing " + out_ + " needs ffmpeg on the PATH";
      return false;
    }
#if !defined(_WIN32)
    // A failing encoder must give a write error here, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::string rate = frameRateText(clip.fps);
    // Raw video has no header, so ffmpeg knows the size and rate only from here: each frame must
    // be exactly width * height * 4 bytes (3,686,400 for 1280x720), or the pictures after it
    // shift. The "file:" prefix keeps a name with a colon or a leading dash from being read as a
    // protocol or an option.
    const std::string command = "ffmpeg -y -loglevel error -f rawvideo -pix_fmt rgba -s " +
                                std::to_string(clip.width) + "x" + std::to_string(clip.height) +
                                " -framerate " + rate + " -i - " + encoder() + " -r " + rate + " " +
                                shellQuoted("file:" + out_) + " 2>" + shellQuoted(log_);
#if defined(_WIN32)
    // Binary mode, or Windows would put a carriage return before each byte of value 10 in the
    // pixels.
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
  bool write(int, const Image& frame, std::string* error) override {
    const std::vector<uint8_t>* bytes = &frame.rgba;
    if (keepsAlpha(kind_)) {
      // Videos with alpha carry straight colour; the frames are premultiplied.
      straight_.resize(frame.rgba.size());
      for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        // Colour 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to
        // recover and gives black; the limit of 255 covers colour above its alpha.
        const int a = frame.rgba[i + 3];
        for (int k = 0; k < 3; ++k)
          straight_[i + k] =
              a == 0 ? 0
                     : static_cast<uint8_t>(std::min(255, (frame.rgba[i + k] * 255 + a / 2) / a));
        straight_[i + 3] = static_cast<uint8_t>(a);
      }
      bytes = &straight_;
    }
    // The pipe is buffered, so a failure may show some frames after ffmpeg stopped, or not until
    // close.
    if (pipe_ && std::fwrite(bytes->data(), 1, bytes->size(), pipe_) == bytes->size()) return true;
    *error = "ffmpeg stopped taking frames for " + out_ + ffmpegSaid();
    return false;
  }
  bool close(std::string* error) override {
    if (!pipe_) return false;
    // Ends ffmpeg's input and waits for it to exit; only then is the file finished and the log
    // complete.
    const int status = KILN_PCLOSE(pipe_);
    // Cleared so that the destructor does not close the pipe a second time.
    pipe_ = nullptr;
#if defined(_WIN32)
    const bool ok = status == 0;
#else
    // The status packs how the process ended, so a death by signal must be told apart from an exit
    // with 0.
    const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
    if (!ok) *error = "ffmpeg could not write " + out_ + ffmpegSaid();
    return ok;
  }

 private:
  // The encoder's part of the command line.
  std::string encoder() const {
    switch (kind_) {
      case OutputKind::kProRes:
        // ProRes 4444 keeps the alpha channel (12 bits in the file).
        return "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le -vendor apl0";
      // With -b:v 0, -crf sets a constant quality. Alternate reference frames are turned off
      // because libvpx cannot combine them with alpha.
      case OutputKind::kVp9:
        // VP9 with alpha in WebM; 4:2:0 takes odd sizes (an edge of half
        // chroma samples).
        return "-c:v libvpx-vp9 -pix_fmt yuva420p -b:v 0 -crf 30 -row-mt 1 -auto-alt-ref 0";
      // Only kVideo comes here. A width of 1281 is padded to ceil(640.5) * 2 = 1282; +faststart
      // puts the index at the front of the file, so that playback can begin before all of it is
      // loaded.
      default:
        // H.264 in 4:2:0 needs even sizes: an odd edge gets one transparent
        // (black) row or column. Colour is converted with the HD matrix and
        // tagged as such, so that players show the colours the frames have.
        return "-vf " +
               shellQuoted(
                   "pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=out_color_matrix=bt709:out_range=tv,"
                   "format=yuv420p") +
               " -c:v libx264 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709"
               " -color_trc bt709 -movflags +faststart";
    }
  }

  std::string ffmpegSaid() const {
    const std::string said = lastLines(log_, 3);
    return said.empty() ? std::string() : " (ffmpeg: " + said + ")";
  }

  std::string out_;
  OutputKind kind_;
  std::string log_;
  std::vector<uint8_t> straight_;  // a frame in straight colour, for the alpha formats
  std::FILE* pipe_ = nullptr;
};

// Keeps copies of just the frames on the sheet, at most 12, so memory does not grow with the
// clip's length. The layout is fixed from clip.frames at the start; if fewer frames are written,
// close fails.
class ContactSheetSink : public FrameSink {
 public:
  ContactSheetSink(std::string path, const ClipInfo& clip)
      : path_(std::move(path)),
        clip_(clip),
        layout_(contactSheetLayout(clip.frames, clip.width, clip.height)) {}
  // Notes are stored by cell while pictures are appended as they arrive; the two match because
  // frames come in ascending order.
  void noteFrame(int number, const std::string& note) override {
    notes_.resize(layout_.frames.size());
    for (size_t i = 0; i < layout_.frames.size(); ++i)
      if (layout_.frames[i] == number) notes_[i] = note;
  }
  bool write(int number, const Image& frame, std::string*) override {
    for (int shown : layout_.frames) {
      if (shown == number) {
        pictures_.push_back(frame);
        beats_.push_back(beatOfFrame(number, clip_.fps, clip_.bpm));
        break;
      }
    }
    return true;
  }
  bool close(std::string* error) override {
    if (pictures_.size() != layout_.frames.size()) {
      *error = "the contact sheet " + path_ + " misses frames";
      return false;
    }
    return writePng(path_, composeContactSheet(layout_, pictures_, beats_, notes_), error);
  }

 private:
  std::string path_;
  ClipInfo clip_;
  ContactSheetLayout layout_;
  std::vector<std::string> notes_;
  std::vector<Image> pictures_;
  std::vector<int> beats_;
};

}  // namespace

// The extension decides before the disk is looked at: an existing folder named "take.gif" still
// counts as a GIF, while "take.v2" is taken as a folder only when one exists.
std::optional<OutputKind> outputKind(const std::string& out, std::string* error) {
  if (out.empty()) {
    *error = "--out needs a name";
    return std::nullopt;
  }
  const std::string ext = lowerExtension(out);
  if (ext == ".gif") return OutputKind::kGif;
  if (ext == ".mp4") return OutputKind::kVideo;
  if (ext == ".mov") return OutputKind::kProRes;
  if (ext == ".webm") return OutputKind::kVp9;
  if (ext == ".png") {
    size_t at = 0, length = 0;
    if (findNumberField(out, at, length)) return OutputKind::kPngPattern;
    *error = "--out " + out +
             ": PNG frames need one frame-number field in the name, like frame_%04d.png";
    return std::nullopt;
  }
  std::error_code ec;
  if (out.back() == '/' || out.back() == '\\' || ext.empty() ||
      std::filesystem::is_directory(std::filesystem::u8path(out), ec)) {
    return OutputKind::kFolder;
  }
  *error = "--out " + out + ": unknown output type " + ext +
           " (give a folder, FILE_%04d.png, FILE.gif, FILE.mp4, FILE.mov or FILE.webm)";
  return std::nullopt;
}

bool keepsAlpha(OutputKind kind) {
  return kind == OutputKind::kProRes || kind == OutputKind::kVp9 || kind == OutputKind::kGif ||
         kind == OutputKind::kFolder || kind == OutputKind::kPngPattern;
}

// Reads the same grammar as findNumberField and relies on its check, so the two must change
// together. "50%%_%03d.png" with 7 gives "50%_007.png"; a number wider than its field is kept
// whole.
std::string patternFileName(const std::string& pattern, int number) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
    } else if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      size_t j = i + 1;
      int digits = 0;
      if (j + 1 < pattern.size() && pattern[j] == '0') {
        digits = pattern[j + 1] - '0';
        j += 2;
      }
      std::string n = std::to_string(number);
      if (static_cast<int>(n.size()) < digits) n.insert(0, digits - n.size(), '0');
      out += n;
      i = j;  // the 'd'
    }
  }
  return out;
}

std::string frameRateText(double fps) {
  char text[48];
  const double whole = std::round(fps);
  const double television = std::round(fps * 1.001);
  // 29.97 * 1.001 = 29.99997 is within 0.0005 of 30 and gives 30000/1001; 12.5 passes neither test
  // and gives 12500/1000.
  if (std::fabs(fps - whole) < 1e-9) {
    std::snprintf(text, sizeof text, "%.0f", whole);
  } else if (std::fabs(fps * 1.001 - television) < 5e-4) {  // 29.97 means 30000/1001
    std::snprintf(text, sizeof text, "%.0f/1001", television * 1000);
  } else {
    std::snprintf(text, sizeof text, "%.0f/1000", std::round(fps * 1000));
  }
  return text;
}

// If a sink's open fails, the unique_ptr destroys it on return, which for a video also removes the
// log.
std::unique_ptr<FrameSink> openFrameSink(const std::string& out, const ClipInfo& clip,
                                         std::string* error) {
  const auto kind = outputKind(out, error);
  if (!kind) return nullptr;
  const std::filesystem::path parent = std::filesystem::u8path(out).parent_path();
  switch (*kind) {
    case OutputKind::kFolder:
      if (!makeFolder(std::filesystem::u8path(out), error)) return nullptr;
      return std::make_unique<PngSink>(out, true);
    case OutputKind::kPngPattern:
      if (!makeFolder(parent, error)) return nullptr;
      return std::make_unique<PngSink>(out, false);
    case OutputKind::kGif: {
      if (!makeFolder(parent, error)) return nullptr;
      auto sink = std::make_unique<GifSink>(out);
      if (!sink->open(clip, error)) return nullptr;
      return sink;
    }
    case OutputKind::kVideo:
    case OutputKind::kProRes:
    case OutputKind::kVp9: {
      if (!makeFolder(parent, error)) return nullptr;
      auto sink = std::make_unique<VideoSink>(out, *kind);
      if (!sink->open(clip, error)) return nullptr;
      return sink;
    }
  }
  return nullptr;
}

// Leaves a folder it made in place, but no probe file. It does not look for ffmpeg; a missing one
// comes up in openFrameSink.
bool checkOutputWritable(const std::string& out, std::string* error) {
  const auto kind = outputKind(out, error);
  if (!kind) return false;
  const std::filesystem::path path = std::filesystem::u8path(out);
  switch (*kind) {
    case OutputKind::kFolder:
      return makeFolder(path, error) && probeWrite(path / ".kiln-host-write-check", error);
    case OutputKind::kPngPattern:
      return makeFolder(path.parent_path(), error) &&
             probeWrite(std::filesystem::u8path(patternFileName(out, 1)), error);
    case OutputKind::kGif:
    case OutputKind::kVideo:
    case OutputKind::kProRes:
    case OutputKind::kVp9:
      return makeFolder(path.parent_path(), error) && probeWrite(path, error);
  }
  return false;
}

bool checkFileWritable(const std::string& file, std::string* error) {
  const std::filesystem::path path = std::filesystem::u8path(file);
  return makeFolder(path.parent_path(), error) && probeWrite(path, error);
}

// The file itself is not opened until close, so checkFileWritable is what tells early that it
// cannot be written.
std::unique_ptr<FrameSink> openContactSheet(const std::string& path, const ClipInfo& clip,
                                            std::string* error) {
  if (!makeFolder(std::filesystem::u8path(path).parent_path(), error)) return nullptr;
  return std::make_unique<ContactSheetSink>(path, clip);
}

}  // namespace kiln::host
