// kiln-host: a headless FFGL 2.x host. Lists what a plugin offers, or renders
// frames of it over a built-in performer or a picture, laid over a
// background, into PNG files, an animated GIF, an MP4 video (with ffmpeg
// installed) and a contact sheet.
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

#include "background.h"
#include "cue_list.h"
#include "frame_sink.h"
#include "gl_context.h"
#include "image_io.h"
#include "param_docs.h"
#include "param_lookup.h"
#include "param_value.h"
#include "performer.h"
#include "picture_fit.h"
#include "plugin_host.h"
#include "text_file.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace kiln::host;

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

const char* kUsage =
    "usage:\n"
    "  kiln-host info PLUGIN [--param NAME] [--format text|markdown|json]\n"
    "                 [--notes FILE]\n"
    "  kiln-host render PLUGIN [--set Name=Value]... [--text-file FILE]\n"
    "                   [--cue WHEN:Name[=Value]]... [--cues FILE] [--lyrics FILE]\n"
    "                   [--bpm B] [--fps F] [--seconds S | --frames N] [--size WxH]\n"
    "                   [--input FILE.png | --input performer] [--fit fit|fill|stretch]\n"
    "                   [--background stage|none|checker|COLOR|FILE.png]\n"
    "                   [--hardware WxH] [--strict] [--contact-sheet FILE.png]\n"
    "                   --out OUT [--out OUT]...\n"
    "OUT is a folder (frame_0001.png, ...), NAME_%04d.png, FILE.gif or FILE.mp4\n"
    "(ffmpeg on the PATH); give --out more than once to write several.\n"
    "defaults: --size 960x540 (the input picture's size with --input FILE)\n"
    "  --fps 30 --seconds 2 --bpm 120 --input performer --fit fit --background stage\n"
    "--set takes a parameter's name or display name; an option takes an entry's\n"
    "label or number. --text-file sets \"Text\" from a UTF-8 file, lines kept.\n"
    "--cue sets a parameter at a moment of the clip: WHEN is seconds (2.5s) or a\n"
    "frame (f75, from 1); a button (event) without =Value is pressed and\n"
    "released. --cues reads cues from a file, one a line, # starts a comment.\n"
    "--lyrics sets \"Lyrics_File\" (a UTF-8 text or LRC file).\n"
    "--fit: how an input picture of another aspect is placed: fit (whole picture,\n"
    "transparent bars), fill (cropped to cover) or stretch.\n"
    "--background: what the frames are laid over; stage is a dark stage drawn by\n"
    "the host, none keeps the plugin's transparency (PNG and GIF), COLOR is\n"
    "#RRGGBB or black, white, gray, red, green, blue.\n"
    "--contact-sheet writes a PNG grid of up to 12 evenly spaced frames with\n"
    "their frame numbers and beats (and the song clock of a timed lyric).\n"
    "--hardware allocates the input texture larger than the picture (as hosts\n"
    "with power-of-two textures do), so the plugin must honour the visible size.\n"
    "--strict checks the GL state after every plugin call and fails on a\n"
    "difference.\n"
    "info: --param NAME lists every entry of one parameter; --format markdown or\n"
    "json prints the whole parameter table; --notes merges a parameter notes file.\n"
    "exit status: 0 every frame written; 1 a failure while running; 2 the command\n"
    "line, or a file it names (plugin, input, background, cues, output), cannot\n"
    "be used. Every output is checked writable before the first frame.\n";

// After a usage error: one line, not the whole usage.
const char* kSeeHelp = "(kiln-host --help lists every option)";

// Hands back the code it was given, so that a caller can report and leave in one statement.
int fail(int code, const std::string& message) {
  std::fprintf(stderr, "kiln-host: %s\n", message.c_str());
  return code;
}

// Unlike fail, this leaves the exit status alone: the run goes on.
void warn(const std::string& message) {
  std::fprintf(stderr, "kiln-host: warning: %s\n", message.c_str());
}

// What the plugin said through its log function since the last call, one
// line each, prefixed "plugin:". The carriage return and padding cover a
// progress line.
// Whether standard error is a terminal: the progress line is rewritten in
// place there; a log gets a plain line every few seconds instead.
bool stderrIsTerminal() {
#if defined(_WIN32)
  static const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
  static const bool terminal = isatty(fileno(stderr)) != 0;
#endif
  // The answer is asked for once and kept in the static, since it is needed again for each log
  // line and each frame.
  return terminal;
}

// Takes the lines out of the plugin log as it prints them, so it can be called after each step
// without repeating any. Each line is a copy because its trailing line breaks are cut off before
// one is added back.
void printPluginLog() {
  for (std::string line : Plugin::takeLog()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (stderrIsTerminal()) {
      std::fprintf(stderr, "\rplugin: %-60s\n", line.c_str());
    } else {
      std::fprintf(stderr, "plugin: %s\n", line.c_str());
    }
  }
}

// "1 frame", "2 frames".
std::string countOf(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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

// Works in two passes: the first finds the widest cell of each column, the second pads to it. Rows
// may differ in length, so the list of widths grows to the longest row.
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
      // The last cell gets no padding. The others are filled to the column width plus one space,
      // and the next cell brings its own leading space, so columns stand two spaces apart: "ab" in
      // a column 4 wide is followed by 3 + 1 spaces.
      if (c + 1 < row.size()) line.append(widths[c] - row[c].size() + 1, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

// Messages name the plugin as the user gave it.
std::string withPluginPath(std::string text, const std::string& path) {
  // Message texts are written without knowing the plugin's path and say "info PLUGIN" instead. The
  // first such place becomes a command the user can run: "(info PLUGIN lists them all)" turns into
  // "(kiln-host info PATH lists them all)". A text without the placeholder comes back unchanged.
  const std::string placeholder = "info PLUGIN";
  if (const size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), "kiln-host info " + path);
  }
  return text;
}

// The parameter `name` means, or a usage message naming the nearest ones.
const ParameterInfo* lookUp(const Plugin& plugin, const std::string& name, std::string* error) {
  if (const ParameterInfo* p = resolveParameter(plugin.parameters(), name)) return p;
  std::vector<std::string> names;
  // The suggestions are drawn from the parameters' names, not from their display names.
  for (const ParameterInfo& p : plugin.parameters()) names.push_back(p.name);
  *error = "unknown parameter " + name +
           "; the nearest are: " + joinWords(nearestWords(names, name, 3)) +
           " (info PLUGIN lists them all)";
  return nullptr;
}

void printParameterTable(const Plugin& plugin) {
  const PluginInfo& info = plugin.info();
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
  std::printf("Parameters:  %zu\n", plugin.parameters().size());
  // The headings are an ordinary first row, so printTable counts them in the column widths.
  std::vector<std::vector<std::string>> rows = {
      {"#", "name", "display name", "type", "default", "range", "options", "group"}};
  for (const ParameterInfo& p : plugin.parameters()) {
    std::string name = p.name;
    if (!p.visible) name += " (hidden)";
    if (p.usage == 1) name += " (FFT)";
    const std::string options = withPluginPath(optionSummary(p), plugin.path());
    // A parameter without a range gets an empty cell rather than a missing one, which keeps the
    // later columns in place.
    rows.push_back(
        {std::to_string(p.index), name, p.displayName, parameterTypeWord(p.type), defaultText(p),
         p.hasRange ? formatNumber(p.min) + " .. " + formatNumber(p.max) : "", options, p.group});
  }
  printTable(rows);
}

void printParameter(const ParameterInfo& p) {
  std::printf("Parameter:    %u %s\n", p.index, p.name.c_str());
  std::printf("Display name: %s\n", p.displayName.c_str());
  std::printf("Type:         %s%s\n", parameterTypeWord(p.type), p.visible ? "" : " (hidden)");
  std::printf("Default:      %s\n", defaultText(p).c_str());
  if (p.hasRange) {
    std::printf("Range:        %s .. %s\n", formatNumber(p.min).c_str(),
                formatNumber(p.max).c_str());
  }
  if (!p.group.empty()) std::printf("Group:        %s\n", p.group.c_str());
  // The heading is printed with the first extension and the line break with the last, so a
  // parameter without extensions prints no line at all.
  for (size_t i = 0; i < p.fileExtensions.size(); ++i) {
    std::printf("%s.%s", i ? ", " : "Extensions:   ", p.fileExtensions[i].c_str());
    if (i + 1 == p.fileExtensions.size()) std::printf("\n");
  }
  if (p.type == FF_TYPE_OPTION) {
    std::printf("Entries:      %zu\n", p.options.size());
    // The digits of the entry count set the width of the index column: with 12 entries it is 2, so
    // 0 to 9 are padded to line up with 10 and 11.
    const int width = static_cast<int>(std::to_string(p.options.size()).size());
    for (size_t i = 0; i < p.options.size(); ++i) {
      std::string line = p.options[i].label;
      // An entry's value is shown just where it differs from its position. Entry 2 with value 2
      // prints its label alone; with value 5 it gets "(value 5)".
      if (p.options[i].value != static_cast<float>(i)) {
        line += " (value " + formatNumber(p.options[i].value) + ")";
      }
      std::printf("  %*zu  %s\n", width, i, line.c_str());
    }
  }
}

bool readWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  // An empty file reads as empty text and is no error: inserting nothing sets the fail bit on
  // bytes, which is not checked, and not on file.
  bytes << file.rdbuf();
  text = bytes.str();
  return !file.bad();
}

// Checks the command line and reads the notes before loading the library, so that a mistake in
// either is reported without running any plugin code. After loading, a missing GL context or a
// refused instance costs nothing but the display names.
int runInfo(const std::vector<std::string>& args) {
  std::string pluginPath, param, format = "text", notesPath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--param" || arg == "--format" || arg == "--notes") {
      if (i + 1 >= args.size()) return fail(kExitUsage, arg + " needs a value\n" + kSeeHelp);
      (arg == "--param" ? param : arg == "--format" ? format : notesPath) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return fail(kExitUsage, "unknown option " + arg + "\n" + kSeeHelp);
    } else if (pluginPath.empty()) {
      pluginPath = arg;
    } else {
      return fail(kExitUsage, std::string("info takes one plugin\n") + kSeeHelp);
    }
  }
  if (pluginPath.empty())
    return fail(kExitUsage, std::string("info takes one plugin\n") + kSeeHelp);
  if (format != "text" && format != "markdown" && format != "json") {
    return fail(kExitUsage, "--format takes text, markdown or json, not " + format);
  }
  std::map<std::string, ParameterNote> notes;
  std::string error;
  if (!notesPath.empty()) {
    std::string text;
    if (!readWholeFile(notesPath, text)) return fail(kExitUsage, "cannot read notes " + notesPath);
    if (!parseParameterNotes(text, notes, &error))
      return fail(kExitUsage, notesPath + ": " + error);
  }
  auto plugin = Plugin::load(pluginPath, &error);
  if (!plugin) return fail(kExitUsage, error);
  // Display names need an instance, and an instance needs a GL context;
  // without one the table shows the names.
  if (auto context = GLContext::create(&error)) {
    // The viewport can be small because no frame is rendered, just names are asked for. close()
    // has to run inside this block, while the context still exists: it makes the GL calls that the
    // instance's destructor leaves out. A failure here is not reported, and the listing goes on.
    if (auto instance = Instance::create(*plugin, 64, 36, &error)) {
      plugin->readDisplayNames(instance->handle());
      instance->close();
    }
  }
  printPluginLog();
  if (!notesPath.empty()) {
    // The notes follow the plugin: a note for a parameter it does not have
    // is stale, and one it lacks is missing.
    const auto stale = notesWithoutParameter(plugin->parameters(), notes);
    // Stale notes end the run with status 1 before anything is listed, while missing ones just
    // give a warning. Both messages go to standard error, so redirected markdown or JSON stays
    // free of them.
    if (!stale.empty()) {
      return fail(kExitFailure, notesPath + ": notes for parameters the plugin does not have: " +
                                    joinWords(stale));
    }
    const auto missing = parametersWithoutNote(plugin->parameters(), notes);
    if (!missing.empty()) warn(notesPath + " has no notes for " + joinWords(missing));
  }
  // A single parameter is printed as text whatever --format says, as this returns before the
  // format is looked at.
  if (!param.empty()) {
    const ParameterInfo* p = lookUp(*plugin, param, &error);
    if (!p) return fail(kExitUsage, withPluginPath(error, pluginPath));
    printParameter(*p);
    return 0;
  }
  if (format == "markdown") {
    std::fputs(parametersMarkdown(plugin->info(), plugin->parameters(), notes).c_str(), stdout);
  } else if (format == "json") {
    std::fputs(parametersJson(plugin->info(), plugin->parameters(), notes).c_str(), stdout);
  } else {
    printParameterTable(*plugin);
  }
  return 0;
}

// What the command line asked for, before any plugin is loaded: parameter names and their values
// are still plain text, which runRender resolves later. The optional fields tell "not given" apart
// from a given value, since what takes their place depends on other options.
struct RenderOptions {
  std::string plugin;
  // Kept in the order given, which is also the order in which the values are set.
  std::vector<std::pair<std::string, std::string>> sets;
  std::string textFile;
  std::vector<Cue> cues;
  std::vector<std::string> cueFiles;
  std::string lyricsFile;
  double bpm = 120;
  double fps = 30;
  // At most one of seconds and frames is set, as parseRenderArgs refuses both together. With
  // neither, render falls back to 2 seconds.
  std::optional<double> seconds;
  std::optional<int> frames;
  std::optional<std::pair<int, int>> size;
  std::string input = "performer";
  FitMode fit = FitMode::kFit;
  BackgroundChoice background;
  int hardwareWidth = 0, hardwareHeight = 0;  // 0: the picture's size
  bool strict = false;
  std::vector<std::string> outs;
  std::string contactSheet;
};

// The number must use up the whole text, so "30x" is refused, as are empty text, zero, negative
// values, infinity and NaN. Fractions pass: callers that need a whole number compare it with its
// floor.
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
  // Splits at the first x. "960x540" gives 960 and 540, while "960x540x2" leaves "540x2" for the
  // height, which parsePositive refuses. Without an x both parts stay empty and fail the same
  // check below.
  const size_t x = text.find_first_of("xX");
  const auto w = x == std::string::npos ? std::nullopt : parsePositive(text.substr(0, x));
  const auto h = x == std::string::npos ? std::nullopt : parsePositive(text.substr(x + 1));
  if (!w || !h || *w != std::floor(*w) || *h != std::floor(*h)) {
    *why = "expected WxH in whole pixels, like 960x540";
    return false;
  }
  // Has to come before the casts, since converting a double that does not fit in an int is
  // undefined. The caller's width and height are written once both sides have passed, so a refused
  // size leaves them as they were.
  if (*w > kMaxSide || *h > kMaxSide) {
    *why = "a side is at most " + std::to_string(kMaxSide) + " pixels";
    return false;
  }
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

bool endsWithPng(const std::string& path) {
  // The extension starts at the last dot of the file name: "sheet.PNG" passes once lowered, while
  // a file called just ".png" counts as having no extension and does not.
  std::string ext = std::filesystem::u8path(path).extension().u8string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

// Fills `options`; answers an error text when the arguments do not make sense.
std::string parseRenderArgs(const std::vector<std::string>& args, RenderOptions& options) {
  // The first problem ends the parsing with its message; an empty string at the end means success.
  // Options may come in any order, so the rules that involve more than one of them wait until
  // after the loop.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the option's value and moves i past it. The value is not looked
    // at here, so it may itself begin with a dash. False means that the command line ended too
    // early.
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
               arg == "--text-file" || arg == "--contact-sheet" || arg == "--cue" ||
               arg == "--cues" || arg == "--lyrics") {
      if (!value(text)) return arg + " needs a value";
      if (arg == "--set") {
        // Splits at the first equals sign, so the value may hold more of them: "Text=a=b" sets
        // Text to "a=b". "Text=" gives an empty value, and "=x" is refused for want of a name.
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
        if (!outputKind(text, &error)) return error;
        // Two sinks on one name would write over each other. The names are compared as typed.
        for (const std::string& earlier : options.outs) {
          if (earlier == text) return "--out " + text + " is given twice";
        }
        options.outs.push_back(text);
      } else if (arg == "--contact-sheet") {
        if (!endsWithPng(text)) return "--contact-sheet writes a .png file, not " + text;
        options.contactSheet = text;
      } else if (arg == "--text-file") {
        options.textFile = text;
      } else if (arg == "--cue") {
        std::string error;
        const std::optional<Cue> cue = parseCue(text, "--cue " + text, &error);
        if (!cue) return error;
        options.cues.push_back(*cue);
      } else if (arg == "--cues") {
        options.cueFiles.push_back(text);
      } else if (arg == "--lyrics") {
        options.lyricsFile = text;
      } else if (arg == "--fit") {
        const auto mode = parseFitMode(text);
        if (!mode) return "--fit takes fit, fill or stretch, not " + text;
        options.fit = *mode;
      } else if (arg == "--background") {
        std::string error;
        if (!parseBackground(text, options.background, &error)) return error;
      } else {
        // Left for this branch are --bpm, --fps, --seconds and --frames, which all take a positive
        // number.
        const auto number = parsePositive(text);
        if (!number) return arg + " needs a positive number, not " + text;
        if (arg == "--bpm") options.bpm = *number;
        if (arg == "--fps") options.fps = *number;
        if (arg == "--seconds") options.seconds = *number;
        if (arg == "--frames") {
          // Checked before the cast to int: 2.5 is refused for its fraction, and the limit of a
          // million keeps the value well inside an int's range.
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
  if (options.frames && options.seconds) {
    return "--frames and --seconds both give the clip's length; give one";
  }
  // A contact sheet alone is output enough; --out may then be left away.
  if (options.outs.empty() && options.contactSheet.empty()) {
    return "render needs --out DIR, NAME_%04d.png, FILE.gif or FILE.mp4";
  }
  return "";
}

// Rounds to whole seconds first and splits afterwards, so 59.6 gives "1:00" and not "0:60".
// Minutes are not folded into hours: 3725 seconds gives "62:05". Negative input counts as zero.
std::string clockText(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

// Warns about a picture file parameter's value that the plugin will not be
// able to show: a file that is not there or is no picture it can decode.
void checkFileParameter(const ParameterInfo& p, const std::string& value) {
  std::string path = value;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' ' ||
                           path.back() == '"' || path.back() == '\'')) {
    path.pop_back();
  }
  while (!path.empty() && (path[0] == ' ' || path[0] == '"' || path[0] == '\'')) path.erase(0, 1);
  if (path.rfind("file://", 0) == 0) path.erase(0, 7);
  // Nothing left means that no file is chosen, which is no reason to warn.
  if (path.empty()) return;
  std::error_code ec;
  // With an error code the test answers false instead of throwing when the path cannot be
  // examined. A folder gives the same warning as a file that is not there.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) {
    warn(p.name + ": no file " + path + " (the plugin shows none)");
    return;
  }
  static const char* const kPictureTypes[] = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};
  // Decoding is tried when the parameter lists extensions and each of them is a picture type. One
  // that takes "png" and "txt", or lists none, has its file checked for existence and no further.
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

// An open sink together with the name the user gave it, which the closing summary prints.
struct Output {
  std::string name;
  std::unique_ptr<FrameSink> sink;
};

// The song clock the plugin shows on its "Timing" parameter while a timed
// lyric runs (the display text "m:ss.cc"); empty otherwise.
std::string songClockNote(Instance& instance, const ParameterInfo* timing) {
  // timing is null for a plugin without a parameter of that name.
  if (timing == nullptr) return {};
  const std::optional<float> mode = instance.parameter(timing->index);
  // A setting under 0.5 counts as off, and so does one the plugin does not answer.
  if (!mode || *mode < 0.5f) return {};
  const std::optional<std::string> shown = instance.parameterDisplay(timing->index);
  // A colon marks the display text as a clock, as in "1:02.50". Any other text gives an empty
  // note, which render does not pass on.
  return shown && shown->find(':') != std::string::npos ? *shown : std::string();
}

// Runs the whole clip on an open instance with its GL context current. Until the outputs are open,
// a failure returns at once. From the frame loop on, it is kept in result instead, so that control
// still reaches the end, where the input texture is released and each sink is closed.
int render(const RenderOptions& options,
           const std::vector<std::pair<const ParameterInfo*, ParameterValue>>& values,
           const std::vector<ScheduledCue>& cues, const Image& still, Instance& instance) {
  for (const auto& [parameter, value] : values) {
    if (!instance.setParameter(*parameter, value)) {
      return fail(kExitFailure, "the plugin refused a value for " + parameter->name);
    }
  }
  const int width = instance.width(), height = instance.height();
  // An empty picture is the caller's sign for the built-in performer.
  const bool performer = still.empty();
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
  // --frames wins. Otherwise the length is seconds times fps, rounded: the defaults give 2 x 30 =
  // 60 frames. 0.01 s at 30 fps would round to 0 and is raised to 1.
  clip.frames =
      options.frames
          ? *options.frames
          : std::max(1, static_cast<int>(std::lround(options.seconds.value_or(2.0) * options.fps)));
  for (const ScheduledCue& cue : cues) {
    // Cue frames count from 0 here, so the last one that acts is clip.frames - 1. Such a cue is no
    // error, and the rest of the clip renders as usual.
    if (cue.frameIndex >= clip.frames) {
      warn("a cue of " + cue.parameter->name + " comes after the last frame (" +
           std::to_string(clip.frames) + "); it never acts");
    }
  }
  std::vector<Output> outputs;
  for (const std::string& out : options.outs) {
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
  // A still picture is uploaded once and serves for the whole clip; the performer moves, so the
  // loop uploads it anew for each frame.
  if (!performer) input.upload(still, options.hardwareWidth, options.hardwareHeight);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int result = 0, written = 0;
  constexpr double kProgressSeconds = 5.0;  // between progress lines in a log
  double nextProgress = kProgressSeconds;
  std::vector<const ParameterInfo*> pressed;  // buttons to release at the next frame
  const ParameterInfo* timing = instance.plugin().findParameter("Timing");
  for (int f = 0; f < clip.frames && result == 0; ++f) {
    // Worked out from the frame number, not added up step by step, so rounding errors do not pile
    // up over a long clip: index 45 at 30 fps is 1.5 s.
    const double t = f / options.fps;
    // Releases come before this frame's cues. A button pressed at index 10 is therefore down for
    // that one frame, and if a cue presses it again at index 11 the plugin gets the 0 in between.
    for (const ParameterInfo* button : pressed) instance.setParameter(button->index, 0.0f);
    pressed.clear();
    for (const ScheduledCue& cue : cues) {
      // The whole list is scanned for each frame, so the cues need not be sorted by time. Those of
      // the same frame act in list order, and the last one to set a parameter decides its value.
      if (cue.frameIndex != f) continue;
      if (!instance.setParameter(*cue.parameter, cue.value)) {
        result = fail(kExitFailure, "the plugin refused a cue of " + cue.parameter->name);
        break;
      }
      if (cue.press) pressed.push_back(cue.parameter);
    }
    // The break above leaves just the cue loop; this one leaves the frame loop before anything is
    // rendered. The same pair follows the writing of the outputs.
    if (result != 0) break;
    if (performer) {
      input.upload(renderPerformer(width, height, t), options.hardwareWidth,
                   options.hardwareHeight);
    }
    // Counts 4 beats to the bar. At 120 bpm, t = 3 s is 6 beats or 1.5 bars, and the fraction
    // handed to the plugin is 0.5.
    const double bars = t * options.bpm / 60.0 / 4.0;
    // Time and beat must be set before process(), which renders from them. Their results are not
    // checked, so a plugin that refuses either is still rendered.
    instance.setTime(t);
    instance.setBeatInfo(static_cast<float>(options.bpm),
                         static_cast<float>(bars - std::floor(bars)));
    if (!instance.process(&input)) {
      // The plugin's own words are printed first, so that they stand above the host's error.
      printPluginLog();
      result = fail(kExitFailure, "the plugin failed to process frame " + std::to_string(f + 1));
      break;
    }
    printPluginLog();
    Image frame = instance.readOutput();
    // Done once, in place, so that the outputs all receive the same finished picture.
    composite(frame, background);
    // Asked after process(), so that the clock belongs to the frame just rendered.
    const std::string note = songClockNote(instance, timing);
    for (Output& output : outputs) {
      // The note is handed over ahead of its frame, under the same number. The loop counts from 0,
      // while sinks and messages count from 1.
      if (!note.empty()) output.sink->noteFrame(f + 1, note);
      if (!output.sink->write(f + 1, frame, &error)) {
        result = fail(kExitFailure, error);
        break;
      }
    }
    if (result != 0) break;
    ++written;
    const double seconds = elapsed();
    // The average over the whole run so far, not the speed of the last frame. With 30 of 90 frames
    // written in 15 s the rate is 2 fps, and the 60 frames to go show as "0:30".
    const double rate = seconds > 0 ? written / seconds : 0;
    const std::string left = rate > 0 ? clockText((clip.frames - written) / rate) : "?:??";
    if (stderrIsTerminal()) {
      std::fprintf(stderr, "\rframe %d/%d  %.1f fps  %s left ", written, clip.frames, rate,
                   left.c_str());
    } else if (seconds >= nextProgress || written == clip.frames) {
      std::fprintf(stderr, "kiln-host: frame %d/%d, %.1f fps, %s left\n", written, clip.frames,
                   rate, left.c_str());
      // Counted from now and not from the time the line was due, so one very slow frame does not
      // bring a burst of lines after it. The last frame gets its line whatever the time.
      nextProgress = seconds + kProgressSeconds;
    }
  }
  if (stderrIsTerminal()) std::fprintf(stderr, "\n");
  // Done here by hand, while the GL context is still current.
  input.release();
  for (Output& output : outputs) {
    // The order of the operands matters: close() must run for each sink, even after a failure, so
    // it stands first. Its error is printed and kept just when nothing failed before, so the exit
    // status stays that of the first failure.
    if (!output.sink->close(&error) && result == 0) result = fail(kExitFailure, error);
  }
  if (result == 0) {
    std::string names;
    for (size_t i = 0; i < outputs.size(); ++i) {
      // Joins the names as a sentence would: "a", "a and b", "a, b and c".
      names += (i == 0 ? "" : i + 1 == outputs.size() ? " and " : ", ") + outputs[i].name;
    }
    char summary[160];
    // The output names stay out of this fixed buffer and are printed beside it, so long paths are
    // not cut off.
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
  // Exactly 8K passes quietly, with 33177600 pixels and about 0.93 GB. 8192x4320 has 35389440,
  // which is over the pixel limit, and its warning speaks of 1.0 GB.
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
// effect's clock follows the host's time (the song clock of a timed lyric
// with it) and text, lyrics files and logos change in the frame that sets
// them (the switches the plugin reads once, at its first frame).
void useOfflineSwitches() {
  for (const char* name :
       {"FX_DEMO_CLOCK", "KILN_WORDPULSE_SYNC_TEXT", "KILN_WORDPULSE_SYNC_LOGO"}) {
    // A variable that exists is left alone whatever it holds, even when it is empty.
    if (std::getenv(name) != nullptr) continue;
#if defined(_WIN32)
    SetEnvironmentVariableA(name, "1");
#else
    setenv(name, "1", 0);
#endif
  }
}

// Goes from cheap checks to costly ones: arguments, text and cue files, the input picture and the
// outputs come first, then the GL context, the plugin and its instance. Once the instance exists,
// errors are kept in result rather than returned, because instance->close() near the end has to
// run on each of those paths.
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
  // Cues from files come first in the list and those of --cue after them, wherever they stood on
  // the command line.
  cues.insert(cues.end(), options.cues.begin(), options.cues.end());
  bool gif = false;
  for (const std::string& out : options.outs) {
    std::string ignored;
    // The error text can be ignored, as parseRenderArgs has already refused names that outputKind
    // does not accept.
    gif = gif || outputKind(out, &ignored) == OutputKind::kGif;
  }
  // GIF delays count in hundredths of a second: 50 fps is exactly 2 of them, while 60 fps would
  // need 1.67.
  if (gif && options.fps > 50) {
    warn("GIF viewers hold frames shorter than 2/100 s longer; at " + formatNumber(options.fps) +
         " fps the GIF plays slow (50 fps or less plays true)");
  }

  Image still;
  const bool performer = options.input == "performer";
  if (!performer && !readImage(options.input, still, &error)) return fail(kExitUsage, error);
  int width = 960, height = 540;
  // --size wins, then the input picture's own size; 960x540 is left for the performer.
  if (options.size) {
    std::tie(width, height) = *options.size;
  } else if (!performer) {
    width = still.width;
    height = still.height;
  }
  // A picture of another size is fitted to the render size here, before the upload, so the
  // plugin's viewport and its input agree. One that matches already is used as it is.
  if (!performer && (still.width != width || still.height != height)) {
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

  // Must come before the plugin is loaded, so that the switches are in place whenever it reads
  // them.
  useOfflineSwitches();
  // The order of these declarations matters: locals are destroyed in reverse, so the instance goes
  // first, then the plugin with its library, and the context last.
  auto context = GLContext::create({options.strict}, &error);
  if (!context) return fail(kExitFailure, "no OpenGL 4.1 context: " + error);
  auto plugin = Plugin::load(options.plugin, &error);
  if (!plugin) return fail(kExitUsage, error);
  // Set before the instance is made, so that the call which creates it is checked too.
  plugin->setStrict(options.strict);
  auto instance = Instance::create(*plugin, width, height, &error);
  // Printed before the test for null, so that a plugin that refuses can still explain itself.
  printPluginLog();
  if (!instance) return fail(kExitFailure, error);
  // Must come before the look-ups below, so that --set can match display names that a plugin
  // answers just for a live instance.
  plugin->readDisplayNames(instance->handle());

  // Values first, so that a typo is reported before any frame is made.
  std::vector<std::pair<const ParameterInfo*, ParameterValue>> values;
  int result = 0;
  // Works on a copy, with the values of --lyrics and --text-file added at the end. They go through
  // the same checks as --set and, being set later, replace a --set of the same parameter.
  auto sets = options.sets;
  if (!options.lyricsFile.empty()) sets.emplace_back("Lyrics_File", options.lyricsFile);
  if (!options.textFile.empty()) sets.emplace_back("Text", lyric);
  for (size_t i = 0; i < sets.size(); ++i) {
    const auto& [name, text] = sets[i];
    // The text file's entry is the last one when there is one: with two --set options and no
    // lyrics it is index 2 of 3.
    const bool fromTextFile = !options.textFile.empty() && i + 1 == sets.size();
    const ParameterInfo* parameter = lookUp(*plugin, name, &error);
    std::optional<ParameterValue> value;
    if (parameter) value = parseParameterValue(*parameter, text, &error);
    // Covers both failures: with an unknown parameter, value was never filled. Whichever step
    // failed has left its reason in error.
    if (!value) {
      result = fail(kExitUsage, withPluginPath(error, options.plugin));
      break;
    }
    if (const std::string why = valueWarning(*parameter, *value); !why.empty()) warn(why);
    // This just tells the user. The earlier value stays in the list and is set first, then the
    // text from the file overwrites it.
    if (!options.textFile.empty() && !fromTextFile && parameter->name == "Text") {
      warn("--text-file " + options.textFile + " replaces --set " + name + "=...");
    }
    if (parameter->type == FF_TYPE_FILE) checkFileParameter(*parameter, value->text);
    values.emplace_back(parameter, *value);
  }
  std::vector<ScheduledCue> scheduled;
  // Needs fps because a cue may be given in seconds while the render loop works with frame
  // numbers. Skipped after an earlier error, so that just the first one is reported.
  if (result == 0 && !scheduleCues(cues, *plugin, options.fps, scheduled, &error)) {
    result = fail(kExitUsage, error);
  }
  printPluginLog();
  if (result == 0) {
    // The empty picture tells render to draw the performer itself.
    result = render(options, values, scheduled, performer ? Image() : still, *instance);
  }
  // Runs whether or not the render succeeded: the instance's destructor makes no GL call, so
  // without this its GL objects would leak.
  instance->close();
  printPluginLog();
  // Looked at after close(), so that findings from taking the instance down count as well. They
  // turn a successful run into a failure but do not replace an earlier error's status.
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
    // Help that was asked for goes to standard output with status 0. An empty command line gets
    // the same text on standard error with status 2, so a script does not mistake it for success.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : 0;
  }
  const std::string command = args[0];
  // Drops the command word, so that runInfo and runRender see just their own arguments.
  args.erase(args.begin());
  if (command == "info") return runInfo(args);
  if (command == "render") return runRender(args);
  return fail(kExitUsage, "unknown command " + command + "\n" + kSeeHelp);
}
