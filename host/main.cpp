// kiln-host: a headless FFGL 2.x host. Lists what a plugin offers, or renders
// frames of it over a built-in performer or a picture into PNG files, an
// animated GIF or (with ffmpeg installed) an MP4 video.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame_sink.h"
#include "gl_context.h"
#include "image_io.h"
#include "param_value.h"
#include "performer.h"
#include "plugin_host.h"

namespace {

using namespace kiln::host;

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

const char* kUsage =
    "usage:\n"
    "  kiln-host info PLUGIN\n"
    "  kiln-host render PLUGIN [--set Name=Value]... [--bpm B] [--fps F]\n"
    "                   [--seconds S | --frames N] [--size WxH]\n"
    "                   [--input FILE.png | --input performer] [--hardware WxH]\n"
    "                   [--strict]\n"
    "                   --out DIR | --out FILE.gif | --out FILE.mp4\n"
    "defaults: --size 960x540 --fps 30 --seconds 2 --bpm 120 --input performer\n"
    "--hardware allocates the input texture larger than the picture (as hosts\n"
    "with power-of-two textures do), so the plugin must honour the visible size.\n"
    "--strict checks the GL state after every plugin call and fails on a\n"
    "difference.\n";

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "kiln-host: %s\n", message.c_str());
  return code;
}

std::string formatFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

const char* pluginTypeWord(uint32_t type) {
  switch (type) {
    case FF_EFFECT:
      return "effect";
    case FF_SOURCE:
      return "source";
    case FF_MIXER:
      return "mixer";
    default:
      return "unknown";
  }
}

// Option entries (as many as fit a column of about 60 characters) and file
// extensions.
std::string optionsText(const ParameterInfo& p) {
  constexpr size_t kWidth = 60;
  std::string text;
  for (size_t i = 0; i < p.options.size(); ++i) {
    std::string entry = p.options[i].label;
    if (p.options[i].value != static_cast<float>(i)) entry += "=" + formatFloat(p.options[i].value);
    if (i > 0 && text.size() + entry.size() > kWidth) {
      text += ", ... (" + std::to_string(p.options.size()) + " entries)";
      break;
    }
    text += (i ? ", " : "") + entry;
  }
  for (size_t i = 0; i < p.fileExtensions.size(); ++i) {
    text += (i ? ", ." : ".") + p.fileExtensions[i];
  }
  return text;
}

void printTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line = " ";
    for (size_t c = 0; c < row.size(); ++c) {
      line += " " + row[c];
      if (c + 1 < row.size()) line.append(widths[c] - row[c].size() + 1, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

int runInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return fail(kExitUsage, std::string("info takes one plugin\n") + kUsage);
  std::string error;
  auto plugin = Plugin::load(args[0], &error);
  if (!plugin) return fail(kExitFailure, error);
  // Display names need an instance, and an instance needs a GL context;
  // without one the table shows the names.
  if (auto context = GLContext::create(&error)) {
    if (auto instance = Instance::create(*plugin, 64, 36, &error)) {
      plugin->readDisplayNames(instance->handle());
      instance->close();
    }
  }
  const PluginInfo& info = plugin->info();
  std::printf("Name:        %s\n", info.name.c_str());
  std::printf("ID:          %s\n", info.id.c_str());
  std::printf("FFGL API:    %u.%u\n", info.apiMajor, info.apiMinor);
  std::printf("Type:        %s\n", pluginTypeWord(info.type));
  std::printf("Version:     %u.%u\n", info.versionMajor, info.versionMinor);
  std::printf("Description: %s\n", info.description.c_str());
  std::printf("About:       %s\n", info.about.c_str());
  std::printf("Inputs:      %u to %u\n", info.minInputs, info.maxInputs);
  std::printf("Set time:    %s\n", info.canSetTime ? "yes" : "no");
  std::printf("Top-left textures: %s\n", info.topLeftTextures ? "yes" : "no");
  std::printf("Parameters:  %zu\n", plugin->parameters().size());
  std::vector<std::vector<std::string>> rows = {
      {"#", "name", "display name", "type", "default", "range", "options", "group"}};
  for (const ParameterInfo& p : plugin->parameters()) {
    std::string name = p.name;
    if (!p.visible) name += " (hidden)";
    if (p.usage == 1) name += " (FFT)";
    rows.push_back({std::to_string(p.index), name, p.displayName, parameterTypeWord(p.type),
                    p.isText() ? "\"" + p.defaultText + "\"" : formatFloat(p.defaultValue),
                    p.hasRange ? formatFloat(p.min) + " .. " + formatFloat(p.max) : "",
                    optionsText(p), p.group});
  }
  printTable(rows);
  return 0;
}

struct RenderOptions {
  std::string plugin;
  std::vector<std::pair<std::string, std::string>> sets;
  double bpm = 120;
  double fps = 30;
  double seconds = 2;
  std::optional<int> frames;
  int width = 960, height = 540;
  std::string input = "performer";
  int hardwareWidth = 0, hardwareHeight = 0;  // 0: the picture's size
  bool strict = false;
  std::string out;
};

std::optional<double> parsePositive(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

bool parseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const auto w = parsePositive(text.substr(0, x)), h = parsePositive(text.substr(x + 1));
  if (!w || !h || *w != std::floor(*w) || *h != std::floor(*h) || *w > 16384 || *h > 16384) {
    return false;
  }
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

// Fills `options`; answers an error text when the arguments do not make sense.
std::string parseRenderArgs(const std::vector<std::string>& args, RenderOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
               arg == "--hardware") {
      if (!value(text)) return arg + " needs a value";
      if (arg == "--set") {
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0) return "--set takes Name=Value, not " + text;
        options.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
      } else if (arg == "--size") {
        if (!parseSize(text, options.width, options.height)) {
          return "bad size " + text + " (expected WxH, for example 960x540)";
        }
      } else if (arg == "--hardware") {
        if (!parseSize(text, options.hardwareWidth, options.hardwareHeight)) {
          return "bad hardware size " + text + " (expected WxH, for example 1024x1024)";
        }
      } else if (arg == "--input") {
        options.input = text;
      } else if (arg == "--out") {
        options.out = text;
      } else {
        const auto number = parsePositive(text);
        if (!number) return arg + " needs a positive number, not " + text;
        if (arg == "--bpm") options.bpm = *number;
        if (arg == "--fps") options.fps = *number;
        if (arg == "--seconds") options.seconds = *number;
        if (arg == "--frames") {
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
  if (options.plugin.empty()) return "render needs a plugin";
  if (options.out.empty()) return "render needs --out DIR, FILE.gif or FILE.mp4";
  return "";
}

int render(const RenderOptions& options, Plugin& plugin, Instance& instance) {
  // Values first, so that a typo is reported before any frame is made.
  for (const auto& [name, text] : options.sets) {
    const ParameterInfo* parameter = plugin.findParameter(name);
    if (!parameter) return fail(kExitUsage, "unknown parameter " + name);
    std::string error;
    const auto value = parseParameterValue(*parameter, text, &error);
    if (!value) return fail(kExitUsage, error);
    if (!instance.setParameter(*parameter, *value)) {
      return fail(kExitFailure, "the plugin refused " + name + "=" + text);
    }
  }
  std::string error;
  const bool performer = options.input == "performer";
  Image still;
  if (!performer && !readImage(options.input, still, &error)) return fail(kExitFailure, error);

  FrameSink sink;
  if (!sink.open(options.out, options.width, options.height, options.fps, &error)) {
    return fail(kExitFailure, error);
  }
  InputTexture input;
  if (!performer) input.upload(still, options.hardwareWidth, options.hardwareHeight);
  const int frames =
      options.frames ? *options.frames
                     : std::max(1, static_cast<int>(std::lround(options.seconds * options.fps)));
  int result = 0;
  for (int f = 0; f < frames && result == 0; ++f) {
    const double t = f / options.fps;
    if (performer) {
      input.upload(renderPerformer(options.width, options.height, t), options.hardwareWidth,
                   options.hardwareHeight);
    }
    const double bars = t * options.bpm / 60.0 / 4.0;
    instance.setTime(t);
    instance.setBeatInfo(static_cast<float>(options.bpm),
                         static_cast<float>(bars - std::floor(bars)));
    if (!instance.process(&input)) {
      result = fail(kExitFailure, "the plugin failed to process frame " + std::to_string(f + 1));
    } else if (!sink.write(f + 1, instance.readOutput(), &error)) {
      result = fail(kExitFailure, error);
    }
    std::fprintf(stderr, "\rframe %d/%d", f + 1, frames);
  }
  std::fprintf(stderr, "\n");
  input.release();
  if (!sink.close(&error) && result == 0) result = fail(kExitFailure, error);
  return result;
}

int runRender(const std::vector<std::string>& args) {
  RenderOptions options;
  if (const std::string problem = parseRenderArgs(args, options); !problem.empty()) {
    return fail(kExitUsage, problem + "\n" + kUsage);
  }
  std::string error;
  auto context = GLContext::create({options.strict}, &error);
  if (!context) return fail(kExitFailure, "no OpenGL 4.1 context: " + error);
  auto plugin = Plugin::load(options.plugin, &error);
  if (!plugin) return fail(kExitFailure, error);
  plugin->setStrict(options.strict);
  auto instance = Instance::create(*plugin, options.width, options.height, &error);
  if (!instance) return fail(kExitFailure, error);
  int result = render(options, *plugin, *instance);
  instance->close();
  if (!plugin->violations().empty()) {
    std::fprintf(stderr, "kiln-host: %zu GL state violations:\n", plugin->violations().size());
    for (const std::string& v : plugin->violations()) std::fprintf(stderr, "  %s\n", v.c_str());
    if (result == 0) result = kExitFailure;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "info") return runInfo(args);
  if (command == "render") return runRender(args);
  return fail(kExitUsage, "unknown command " + command + "\n" + kUsage);
}
