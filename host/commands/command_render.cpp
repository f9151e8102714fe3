/*
 * Turns a command line into rendered frames. parseRenderArgs fills a RenderOptions; runRender then
 * prepares the input picture or video, loads the plugin, binds values and cues to its parameters
 * and hands them to render. The loop in render sets the cues and clock of a frame, has the plugin
 * draw it, lays it over the background and writes it to the sinks. Functions that can fail leave
 * their reason in an error string, which fail reports together with an exit code. The environment
 * switches and the GL context have to be in place before the plugin is loaded.
 */
#include "host/commands/command_render.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/commands/cli_common.h"
#include "host/commands/cue_list.h"
#include "host/core/gl_context.h"
#include "host/core/param_lookup.h"
#include "host/core/param_value.h"
#include "host/core/plugin_host.h"
#include "host/media/background.h"
#include "host/media/frame_sink.h"
#include "host/media/image_io.h"
#include "host/media/performer.h"
#include "host/media/picture_fit.h"
#include "host/media/text_file.h"
#include "host/media/video_input.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kiln::host::cli {

namespace {

// What the arguments asked for, with the defaults for what they left out. The optional members
// stay empty when not given, because their fallback is worked out later: size from the input, the
// clip's length from seconds or a default.
struct RenderOptions {
  std::string plugin;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string textFile;
  std::string textParam = "Text";  // the parameter --text-file fills
  std::vector<Cue> cues;
  std::vector<std::string> cueFiles;
  std::string lyricsFile;
  std::string lyricsParam = "Lyrics_File";  // the parameter --lyrics fills
  std::string sheetParam = "Timing";        // its display is added to contact-sheet labels
  double bpm = 120;
  double fps = 30;
  std::optional<double> seconds;
  std::optional<int> frames;
  std::optional<std::pair<int, int>> size;
  std::string input = "performer";
  bool inputLoop = true;  // a video input shorter than the render starts again
  FitMode fit = FitMode::kFit;
  BackgroundChoice background;
  int hardwareWidth = 0, hardwareHeight = 0;  // 0: the picture's size
  bool strict = false;
  std::vector<std::string> outs;
  std::string contactSheet;
};

// The whole text has to be the number: strtod stops at the first character it cannot use, so
// "30fps" leaves end short of the text's end and is refused. Zero, negative, infinite and NaN
// values are refused too.
std::optional<double> parsePositive(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// The largest side a render takes (the plugin's own textures go no larger).
constexpr int kMaxSide = 16384;

// "WxH" with whole sides of 1 to kMaxSide; false with the reason otherwise.
bool parseSize(const std::string& text, int& width, int& height, std::string* why) {
  // Without an x both sides stay empty, and an empty side such as in "960x" is refused by
  // parsePositive, so these cases share one message.
  const size_t x = text.find_first_of("xX");
  const auto w = x == std::string::npos ? std::nullopt : parsePositive(text.substr(0, x));
  const auto h = x == std::string::npos ? std::nullopt : parsePositive(text.substr(x + 1));
  if (!w || !h || *w != std::floor(*w) || *h != std::floor(*h)) {
    *why = "expected WxH in whole pixels, like 960x540";
    return false;
  }
  // Checked while the sides are still doubles: converting a double too large for int is undefined.
  if (*w > kMaxSide || *h > kMaxSide) {
    *why = "a side is at most " + std::to_string(kMaxSide) + " pixels";
    return false;
  }
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

// Compares without regard to case, so "SHEET.PNG" passes. The cast to unsigned char is needed
// because tolower is undefined for negative char values, which UTF-8 bytes can be.
bool endsWithPng(const std::string& path) {
  std::string ext = std::filesystem::u8path(path).extension().u8string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

// Fills `options`; answers an error text when the arguments do not make sense.
std::string parseRenderArgs(const std::vector<std::string>& args, RenderOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument by moving the loop's own index, so the loop does not meet it again.
    // Whatever follows is taken, even when it starts with a dash.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--set" || arg == "--bpm" || arg == "--fps" || arg == "--seconds" ||
               arg == "--frames" || arg == "--size" || arg == "--input" || arg == "--out" ||
               arg == "--hardware" || arg == "--fit" || arg == "--background" ||
               arg == "--input-loop" || arg == "--text-param" || arg == "--lyrics-param" ||
               arg == "--sheet-param" || arg == "--text-file" || arg == "--contact-sheet" ||
               arg == "--cue" || arg == "--cues" || arg == "--lyrics") {
      if (!value(text)) return arg + " needs a value";
      if (arg == "--set") {
        // The first '=' splits, so a value may hold more of them: "Text=a=b" sets Text to "a=b".
        // An empty value is allowed, an empty name is not.
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0) return "--set takes Name=Value, not " + text;
        options.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
      } else if (arg == "--size") {
        int w = 0, h = 0;
        std::string why;
        if (!parseSize(text, w, h, &why)) return "bad size " + text + " (" + why + ")";
        options.size = std::make_pair(w, h);
      } else if (arg == "--hardware") {
        std::string why;
        if (!parseSize(text, options.hardwareWidth, options.hardwareHeight, &why)) {
          return "bad hardware size " + text + " (" + why + ")";
        }
      } else if (arg == "--input") {
        options.input = text;
      } else if (arg == "--out") {
        std::string error;
        // The kind is tested here and not stored; runRender asks outputKind again when it needs
        // it.
        if (!outputKind(text, &error)) return error;
        for (const std::string& earlier : options.outs) {
          if (earlier == text) return "--out " + text + " is given twice";
        }
        options.outs.push_back(text);
      } else if (arg == "--contact-sheet") {
        if (!endsWithPng(text)) return "--contact-sheet writes a .png file, not " + text;
        options.contactSheet = text;
      } else if (arg == "--text-file") {
        options.textFile = text;
      } else if (arg == "--text-param") {
        options.textParam = text;
      } else if (arg == "--lyrics-param") {
        options.lyricsParam = text;
      } else if (arg == "--sheet-param") {
        options.sheetParam = text;
      } else if (arg == "--cue") {
        std::string error;
        // Checks the form alone. The name and value are matched to the plugin in scheduleCues,
        // once a plugin is loaded.
        const std::optional<Cue> cue = parseCue(text, "--cue " + text, &error);
        if (!cue) return error;
        options.cues.push_back(*cue);
      } else if (arg == "--cues") {
        options.cueFiles.push_back(text);
      } else if (arg == "--lyrics") {
        options.lyricsFile = text;
      } else if (arg == "--input-loop") {
        if (text != "on" && text != "off") return "--input-loop takes on or off, not " + text;
        options.inputLoop = text == "on";
      } else if (arg == "--fit") {
        const auto mode = parseFitMode(text);
        if (!mode) return "--fit takes fit, fill or stretch, not " + text;
        options.fit = *mode;
      } else if (arg == "--background") {
        std::string error;
        if (!parseBackground(text, options.background, &error)) return error;
      } else {
        // What is left of the list above are the numeric options. An option added to that list
        // without a branch of its own ends up here and is held to be a positive number.
        const auto number = parsePositive(text);
        if (!number) return arg + " needs a positive number, not " + text;
        if (arg == "--bpm") options.bpm = *number;
        if (arg == "--fps") options.fps = *number;
        if (arg == "--seconds") options.seconds = *number;
        if (arg == "--frames") {
          // The limit of a million is tested before the cast, which keeps the value within int.
          if (*number != std::floor(*number) || *number > 1e6) return "bad frame count " + text;
          options.frames = static_cast<int>(*number);
        }
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (options.plugin.empty()) {
      options.plugin = arg;
    } else {
      return "unexpected argument " + arg;
    }
  }
  // These checks involve more than one argument, or a missing one, so they wait for the end of the
  // loop; the order of the options does not matter to them.
  if (options.plugin.empty()) return "render needs a plugin";
  if (options.frames && options.seconds) {
    return "--frames and --seconds both give the clip's length; give one";
  }
  if (options.outs.empty() && options.contactSheet.empty()) {
    return "render needs --out DIR, NAME_%04d.png, FILE.gif or FILE.mp4";
  }
  return "";
}

// Minutes and seconds, rounded to the nearest second first, so 59.6 becomes "1:00" rather than
// "0:60", and 125.4 becomes "2:05".
std::string clockText(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

// Warns about a picture file parameter's value that the plugin will not be
// able to show: a file that is not there or is no picture it can decode.
void checkFileParameter(const ParameterInfo& p, const std::string& value) {
  // The clean-up is done on a copy, for the check alone; the value set on the plugin keeps its
  // quotes and prefix.
  std::string path = value;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' ' ||
                           path.back() == '"' || path.back() == '\'')) {
    path.pop_back();
  }
  while (!path.empty() && (path[0] == ' ' || path[0] == '"' || path[0] == '\'')) path.erase(0, 1);
  if (path.rfind("file://", 0) == 0) path.erase(0, 7);
  if (path.empty()) return;
  // With an error code the query does not throw; a path that cannot be examined counts as no file
  // and gets the warning.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) {
    warn(p.name + ": no file " + path + " (the plugin shows none)");
    return;
  }
  static const char* const kPictureTypes[] = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};
  // Decoding is tried when the parameter lists extensions and all of them are picture types. An
  // empty list, or one that mixes png with something else, may mean another kind of file, so there
  // the existence check is enough.
  bool pictures = !p.fileExtensions.empty();
  for (const std::string& ext : p.fileExtensions) {
    bool known = false;
    for (const char* type : kPictureTypes) known = known || ext == type;
    pictures = pictures && known;
  }
  Image picture;
  std::string reason;
  if (pictures && !readImage(path, picture, &reason)) {
    warn(p.name + ": " + path + " cannot be decoded as a picture (" + reason + ")");
  }
}

// Owns a sink and keeps the path as the user wrote it, for the closing summary.
struct Output {
  std::string name;
  std::unique_ptr<FrameSink> sink;
};

// The display text of the --sheet-param parameter when it says more than a
// number (a timed lyric's song clock, "0:12.40", on "Timing"); empty
// otherwise.
std::string sheetNote(Instance& instance, const ParameterInfo* parameter) {
  if (parameter == nullptr) return {};
  const std::optional<std::string> shown = instance.parameterDisplay(parameter->index);
  if (!shown || shown->empty()) return {};
  char* end = nullptr;
  std::strtod(shown->c_str(), &end);
  // If strtod consumes the whole display it is a plain number and gives no note. For "0:12.40" it
  // stops at the colon, so the text is returned.
  return end == shown->c_str() + shown->size() ? std::string() : *shown;
}

// Renders the whole clip and answers 0 or an exit code. The caller keeps ownership of the video
// and the instance; an empty still together with a null video selects the performer.
int render(const RenderOptions& options,
           const std::vector<std::pair<const ParameterInfo*, ParameterValue>>& values,
           const std::vector<ScheduledCue>& cues, const Image& still, VideoInput* video,
           Instance& instance) {
  // Set in list order before the first frame, so where one parameter appears twice the later value
  // is set last.
  for (const auto& [parameter, value] : values) {
    if (!instance.setParameter(*parameter, value)) {
      return fail(kExitFailure, "the plugin refused a value for " + parameter->name);
    }
  }
  const int width = instance.width(), height = instance.height();
  // The "none" input arrives as a transparent picture with a size, so it is treated as a still and
  // not as the performer.
  const bool performer = still.empty() && video == nullptr;
  std::string error;
  Image background;
  if (!makeBackground(options.background, width, height, background, &error)) {
    return fail(kExitUsage, error);
  }
  ClipInfo clip;
  clip.width = width;
  clip.height = height;
  clip.fps = options.fps;
  clip.bpm = options.bpm;
  // A given frame count wins; otherwise seconds, or 2.0, times fps, rounded: 2.0 s at 30 fps is 60
  // frames. The max keeps a very short clip at one frame, as 0.01 s at 30 fps would round to 0.
  clip.frames =
      options.frames
          ? *options.frames
          : std::max(1, static_cast<int>(std::lround(options.seconds.value_or(2.0) * options.fps)));
  for (const ScheduledCue& cue : cues) {
    // Indices run from 0, so in a clip of 60 frames the cue f61 has index 60 and is out of reach.
    // This is a warning, and the render goes on.
    if (cue.frameIndex >= clip.frames) {
      warn("a cue of " + cue.parameter->name + " comes after the last frame (" +
           std::to_string(clip.frames) + "); it never acts");
    }
  }
  std::vector<Output> outputs;
  for (const std::string& out : options.outs) {
    // All sinks are opened before the loop, so one that cannot be opened ends the render before
    // the plugin has drawn a frame.
    auto sink = openFrameSink(out, clip, &error);
    if (!sink) return fail(kExitFailure, error);
    outputs.push_back({out, std::move(sink)});
  }
  if (!options.contactSheet.empty()) {
    auto sink = openContactSheet(options.contactSheet, clip, &error);
    if (!sink) return fail(kExitFailure, error);
    outputs.push_back({options.contactSheet, std::move(sink)});
  }

  InputTexture input;
  // A still is uploaded once and serves the whole clip; performer and video pictures are uploaded
  // anew inside the loop.
  if (!performer && video == nullptr) {
    input.upload(still, options.hardwareWidth, options.hardwareHeight);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int result = 0, written = 0;
  constexpr double kProgressSeconds = 5.0;  // between progress lines in a log
  double nextProgress = kProgressSeconds;
  std::vector<const ParameterInfo*> pressed;  // buttons to release at the next frame
  // May be null when the plugin has no such parameter; sheetNote then answers an empty note.
  const ParameterInfo* noted = instance.plugin().findParameter(options.sheetParam);
  for (int f = 0; f < clip.frames && result == 0; ++f) {
    // Computed from the index rather than summed up frame by frame, so rounding errors do not
    // build up over a long clip.
    const double t = f / options.fps;
    // Releases come before this frame's cues. The other way round, a button pressed on two frames
    // in a row would be switched off again on the second.
    for (const ParameterInfo* button : pressed) instance.setParameter(button->index, 0.0f);
    pressed.clear();
    // The full list is searched for each frame, so the cues need not be sorted by time; those
    // sharing a frame act in list order.
    for (const ScheduledCue& cue : cues) {
      if (cue.frameIndex != f) continue;
      if (!instance.setParameter(*cue.parameter, cue.value)) {
        result = fail(kExitFailure, "the plugin refused a cue of " + cue.parameter->name);
        break;
      }
      if (cue.press) pressed.push_back(cue.parameter);
    }
    // The break above leaves just the cue loop; this one leaves the frame loop, before anything is
    // drawn with half the cues set.
    if (result != 0) break;
    if (performer) {
      input.upload(renderPerformer(width, height, t), options.hardwareWidth,
                   options.hardwareHeight);
    } else if (video != nullptr) {
      Image picture;
      // One picture is taken per output frame; the video was opened with the clip's fps to match.
      if (!video->next(picture, &error)) {
        result = fail(kExitFailure, error);
        break;
      }
      if (picture.width != width || picture.height != height)
        picture = fitPicture(picture, width, height, options.fit);
      input.upload(picture, options.hardwareWidth, options.hardwareHeight);
    }
    // Counts four beats to a bar. At 120 bpm and 2.5 s that is 1.25 bars, and the plugin is given
    // the fraction, 0.25.
    const double bars = t * options.bpm / 60.0 / 4.0;
    instance.setTime(t);
    instance.setBeatInfo(static_cast<float>(options.bpm),
                         static_cast<float>(bars - std::floor(bars)));
    if (!instance.process(&input)) {
      // Printed before the failure message, so that the plugin's own log lines come ahead of it.
      printPluginLog();
      result = fail(kExitFailure, "the plugin failed to process frame " + std::to_string(f + 1));
      break;
    }
    printPluginLog();
    Image frame = instance.readOutput();
    composite(frame, background);
    // Read after process, so that the text belongs to the frame just drawn. The note is given to a
    // sink before the frame it goes with, and both use numbers counted from 1.
    const std::string note = sheetNote(instance, noted);
    for (Output& output : outputs) {
      if (!note.empty()) output.sink->noteFrame(f + 1, note);
      if (!output.sink->write(f + 1, frame, &error)) {
        result = fail(kExitFailure, error);
        break;
      }
    }
    if (result != 0) break;
    ++written;
    const double seconds = elapsed();
    // The average since the loop began. With 15 of 60 frames written at 15 fps, 45 remain and the
    // estimate reads "0:03".
    const double rate = seconds > 0 ? written / seconds : 0;
    const std::string left = rate > 0 ? clockText((clip.frames - written) / rate) : "?:??";
    // A terminal gets one line that is rewritten by the carriage return. A log gets separate lines
    // at least five seconds apart, and one for the last frame regardless.
    if (stderrIsTerminal()) {
      std::fprintf(stderr, "\rframe %d/%d  %.1f fps  %s left ", written, clip.frames, rate,
                   left.c_str());
    } else if (seconds >= nextProgress || written == clip.frames) {
      std::fprintf(stderr, "kiln-host: frame %d/%d, %.1f fps, %s left\n", written, clip.frames,
                   rate, left.c_str());
      nextProgress = seconds + kProgressSeconds;
    }
  }
  if (stderrIsTerminal()) std::fprintf(stderr, "\n");
  // Done here because the GL context, held by runRender, still exists at this point.
  input.release();
  for (Output& output : outputs) {
    // close comes first in the condition, so each sink is closed even after a failure; the first
    // error decides the result and later ones are not reported.
    if (!output.sink->close(&error) && result == 0) result = fail(kExitFailure, error);
  }
  if (result == 0) {
    std::string names;
    for (size_t i = 0; i < outputs.size(); ++i) {
      // Joins the names as "a, b and c".
      names += (i == 0 ? "" : i + 1 == outputs.size() ? " and " : ", ") + outputs[i].name;
    }
    // Paths are left out of this fixed buffer and printed from their own string, so long ones are
    // not cut off.
    char summary[160];
    std::snprintf(summary, sizeof summary, "wrote %s (%dx%d, %s s at %g fps) to ",
                  countOf(written, "frame", "frames").c_str(), width, height,
                  formatNumber(static_cast<float>(written / options.fps)).c_str(), options.fps);
    std::fprintf(stderr, "kiln-host: %s%s in %.1f s\n", summary, names.c_str(), elapsed());
  }
  return result;
}

// A frame this large is warned about before the render starts: the plugin's
// targets take about this many bytes a pixel, and llvmpipe needs most of a
// minute for a frame of this many pixels.
void warnAboutLargeFrames(int width, int height) {
  constexpr double kBytesPerPixel = 28.0;
  constexpr double kWarnBytes = 2e9;
  constexpr double kWarnPixels = 7680.0 * 4320.0;  // 8K
  const double pixels = static_cast<double>(width) * height;
  // A frame of 7680x4320 has 33177600 pixels, about 0.93 GB, and passes silently; 8192x8192 has
  // 67108864, about 1.9 GB, and is warned about.
  if (pixels * kBytesPerPixel <= kWarnBytes && pixels <= kWarnPixels) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "frames of %dx%d need about %.1f GB of memory and may take a minute or more each "
                "on a software renderer",
                width, height, pixels * kBytesPerPixel / 1e9);
  warn(text);
}

// A render is offline: every frame should be what its time makes it, not
// what the machine's speed made it. So, unless the user set them, the
// plugin family's two switches are on (read by a plugin once, at its first
// frame): FX_DEMO_CLOCK, the effect's clock on the host's time, and
// FX_OFFLINE, changes (texts, files, pictures) made in the frame that sets
// them.
void useOfflineSwitches() {
  for (const char* name : {"FX_DEMO_CLOCK", "FX_OFFLINE"}) {
    // A variable that already has a value keeps it, so a user can turn a switch off by setting it
    // beforehand.
    if (std::getenv(name) != nullptr) continue;
#if defined(_WIN32)
    SetEnvironmentVariableA(name, "1");
#else
    setenv(name, "1", 0);
#endif
  }
}

}  // namespace

// Answers the exit code of the command. Everything up to the output checks needs neither GL nor
// the plugin, and a failure there is a usage error.
int runRender(const std::vector<std::string>& args) {
  RenderOptions options;
  if (const std::string problem = parseRenderArgs(args, options); !problem.empty()) {
    return fail(kExitUsage, problem + "\n" + kSeeHelp);
  }
  std::string error, lyric;
  if (!options.textFile.empty() && !readUtf8TextFile(options.textFile, lyric, &error)) {
    return fail(kExitUsage, error);
  }
  std::vector<Cue> cues;
  for (const std::string& path : options.cueFiles) {
    if (!readCueFile(path, cues, &error)) return fail(kExitUsage, error);
  }
  // Cues from files go first. As order is kept within a frame, a --cue acts after a file's cue on
  // the same frame and so has the last word on a shared parameter.
  cues.insert(cues.end(), options.cues.begin(), options.cues.end());
  bool gif = false;
  for (const std::string& out : options.outs) {
    std::string ignored;
    const auto kind = outputKind(out, &ignored);
    // Collected over all outputs so that the frame rate warning below is given once, however many
    // GIFs there are.
    gif = gif || kind == OutputKind::kGif;
    if (kind == OutputKind::kVideo && options.background.kind == BackgroundChoice::Kind::kNone) {
      warn("--out " + out + " has no alpha: the transparency of --background none is lost " +
           "(FILE.mov writes ProRes 4444 and FILE.webm VP9, both with alpha)");
    }
  }
  if (gif && options.fps > 50) {
    warn("GIF viewers hold frames shorter than 2/100 s longer; at " + formatNumber(options.fps) +
         " fps the GIF plays slow (50 fps or less plays true)");
  }

  Image still;
  const bool performer = options.input == "performer";
  // "none": a fully transparent input, for the effect's own layer alone.
  const bool none = options.input == "none";
  std::unique_ptr<VideoInput> video;
  // Anything that is not a keyword or a video must be readable as a picture.
  if (!performer && !none && isVideoInput(options.input)) {
    video = std::make_unique<VideoInput>();
    if (!video->open(options.input, options.fps, options.inputLoop, &error)) {
      return fail(kExitUsage, error);
    }
  } else if (!performer && !none && !readImage(options.input, still, &error)) {
    return fail(kExitUsage, error);
  }
  // The output size is --size if given, else that of the video or picture; 960x540 remains for the
  // performer and "none".
  int width = 960, height = 540;
  if (options.size) {
    std::tie(width, height) = *options.size;
  } else if (video) {
    width = video->width();
    height = video->height();
  } else if (!performer && !none) {
    width = still.width;
    height = still.height;
  }
  if (none) {
    still = Image(width, height);
  } else if (!performer && !video && (still.width != width || still.height != height)) {
    // A still is fitted once here; video pictures are fitted one by one in render.
    still = fitPicture(still, width, height, options.fit);
  }

  warnAboutLargeFrames(width, height);
  // Every output must be writable before anything is rendered.
  for (const std::string& out : options.outs) {
    if (!checkOutputWritable(out, &error)) return fail(kExitUsage, error);
  }
  if (!options.contactSheet.empty() && !checkFileWritable(options.contactSheet, &error)) {
    return fail(kExitUsage, error);
  }

  // Has to precede the load, as the plugin reads the switches only once.
  useOfflineSwitches();
  // Context, plugin and instance are declared in order of dependence: locals are destroyed in
  // reverse, so the instance goes first and the context last.
  auto context = GLContext::create({options.strict}, &error);
  if (!context) return fail(kExitFailure, "no OpenGL 4.1 context: " + error);
  auto plugin = Plugin::load(options.plugin, &error);
  if (!plugin) return fail(kExitUsage, error);
  plugin->setStrict(options.strict);
  auto instance = Instance::create(*plugin, width, height, &error);
  // Printed before the null test, so that messages from a failed creation are shown too.
  printPluginLog();
  if (!instance) return fail(kExitFailure, error);
  // Needs a live instance's handle, so it cannot be done right after the load.
  plugin->readDisplayNames(instance->handle());

  // Values first, so that a typo is reported before any frame is made.
  std::vector<std::pair<const ParameterInfo*, ParameterValue>> values;
  int result = 0;
  auto sets = options.sets;
  if (!options.lyricsFile.empty()) sets.emplace_back(options.lyricsParam, options.lyricsFile);
  if (!options.textFile.empty()) sets.emplace_back(options.textParam, lyric);
  for (size_t i = 0; i < sets.size(); ++i) {
    const auto& [name, text] = sets[i];
    // Recognised by position: the text file's entry is appended last. Another entry appended after
    // it would break this test.
    const bool fromTextFile = !options.textFile.empty() && i + 1 == sets.size();
    const ParameterInfo* parameter = lookUp(*plugin, name, &error);
    // Stays empty for an unknown name as well as for a value that does not parse, so one check
    // reports both with the reason in error.
    std::optional<ParameterValue> value;
    if (parameter) value = parseParameterValue(*parameter, text, &error);
    if (!value) {
      result = fail(kExitUsage, withPluginPath(error, options.plugin));
      break;
    }
    if (const std::string why = valueWarning(*parameter, *value); !why.empty()) warn(why);
    const ParameterInfo* filled = options.textFile.empty()
                                      ? nullptr
                                      : resolveParameter(plugin->parameters(), options.textParam);
    // Compares the parameters found, not the names typed, so a --set that resolves to the same
    // parameter under another spelling is noticed. The text file's entry comes later in the list
    // and therefore replaces it.
    if (!fromTextFile && filled != nullptr && parameter == filled) {
      warn("--text-file " + options.textFile + " replaces --set " + name + "=...");
    }
    if (parameter->type == FF_TYPE_FILE) checkFileParameter(*parameter, value->text);
    values.emplace_back(parameter, *value);
  }
  std::vector<ScheduledCue> scheduled;
  if (result == 0 && !scheduleCues(cues, *plugin, options.fps, scheduled, &error)) {
    result = fail(kExitUsage, error);
  }
  printPluginLog();
  if (result == 0) {
    result =
        render(options, values, scheduled, performer ? Image() : still, video.get(), *instance);
  }
  // Reached after success and failure alike. The log is printed once more for messages written
  // while closing.
  instance->close();
  printPluginLog();
  // Read after the close, so violations recorded by then are included. They make an otherwise good
  // run fail, but an earlier error keeps its own exit code.
  if (!plugin->violations().empty()) {
    std::fprintf(stderr, "kiln-host: %zu GL state violations:\n", plugin->violations().size());
    for (const std::string& v : plugin->violations()) std::fprintf(stderr, "  %s\n", v.c_str());
    if (result == 0) result = kExitFailure;
  }
  return result;
}

}  // namespace kiln::host::cli
