// kiln-host: a headless FFGL 2.x host. Lists what a plugin offers, or renders
// frames of it over a built-in performer or a picture, laid over a
// background, into PNG files, an animated GIF, an MP4 video (with ffmpeg
// installed) and a contact sheet. This file only dispatches to the commands.
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands/cli_common.h"
#include "host/commands/command_check.h"
#include "host/commands/command_info.h"
#include "host/commands/command_render.h"

namespace {

// Adjacent literals join into a single string, so every fragment carries its own newline. It is
// printed with fputs, which takes the text as it stands: patterns such as NAME_%04d.png need no
// escaping here, but a printf-style call would read them as conversions. The defaults quoted in it
// are plain text, not taken from the option parsers, so a changed default has to be changed here
// too.
const char* kUsage =
    "usage:\n"
    "  kiln-host check PLUGIN [--size WxH] [--frames N]\n"
    "  kiln-host info PLUGIN [--param NAME] [--format text|markdown|json]\n"
    "                 [--notes FILE]\n"
    "  kiln-host render PLUGIN [--set Name=Value]... [--text-file FILE [--text-param NAME]]\n"
    "                   [--cue WHEN:Name[=Value]]... [--cues FILE]\n"
    "                   [--lyrics FILE [--lyrics-param NAME]] [--sheet-param NAME]\n"
    "                   [--bpm B] [--fps F] [--seconds S | --frames N] [--size WxH]\n"
    "                   [--input FILE | performer | none] [--input-loop on|off]\n"
    "                   [--fit fit|fill|stretch]\n"
    "                   [--background stage|none|checker|COLOR|FILE.png]\n"
    "                   [--hardware WxH] [--strict] [--contact-sheet FILE.png]\n"
    "                   --out OUT [--out OUT]...\n"
    "OUT is a folder (frame_0001.png, ...), NAME_%04d.png, FILE.gif, FILE.mp4,\n"
    "FILE.mov (ProRes 4444, alpha) or FILE.webm (VP9, alpha); videos need ffmpeg\n"
    "on the PATH. Give --out more than once to write several.\n"
    "--input takes a picture, a video (.mp4 .mov .webm .mkv .avi .m4v .gif, through\n"
    "ffmpeg; alpha kept where the codec has it) or an image sequence (dir/%04d.png);\n"
    "a video is resampled to --fps and starts again when it ends (--input-loop off\n"
    "holds its last frame); none is a fully transparent input (the layer alone).\n"
    "defaults: --size 960x540 (the input picture's size with --input FILE)\n"
    "  --fps 30 --seconds 2 --bpm 120 --input performer --fit fit --background stage\n"
    "--set takes a parameter's name or display name; an option takes an entry's\n"
    "label or number. --text-file sets a text parameter (--text-param, default\n"
    "\"Text\") from a UTF-8 file, lines kept.\n"
    "--cue sets a parameter at a moment of the clip: WHEN is seconds (2.5s) or a\n"
    "frame (f75, from 1); a button (event) without =Value is pressed and\n"
    "released. --cues reads cues from a file, one a line, # starts a comment.\n"
    "--lyrics sets a file parameter (--lyrics-param, default \"Lyrics_File\").\n"
    "--sheet-param NAME (default \"Timing\"): its display text, when it says more\n"
    "than a number (a song clock), is added to the contact sheet's labels.\n"
    "render sets FX_DEMO_CLOCK and FX_OFFLINE (the plugins' clock on the clip's\n"
    "time, changes made in the frame) unless they are set.\n"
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
    "check: loads the plugin and checks that it keeps the host contract: its\n"
    "parameters, frames without GL errors or state left changed, no GL object\n"
    "gained per frame or kept after deletion, hostile values (NaN, infinities,\n"
    "huge, tiny, out of range) and texts survived, two instances alike, resize,\n"
    "and a reload drawing the same frames; one line a check, status 0 when all\n"
    "pass. Default --size 160x90 --frames 30.\n"
    "info: --param NAME lists every entry of one parameter; --format markdown or\n"
    "json prints the whole parameter table; --notes merges a parameter notes file.\n"
    "exit status: 0 every frame written; 1 a failure while running; 2 the command\n"
    "line, or a file it names (plugin, input, background, cues, output), cannot\n"
    "be used. Every output is checked writable before the first frame.\n";

}  // namespace

// Handles help and a missing command itself, and otherwise passes the remaining arguments to one
// command. That command's return value becomes the exit status of the process.
int main(int argc, char** argv) {
  using namespace kiln::host::cli;
  // Skips argv[0], the program's own name. For "kiln-host info a.dll" argc is 3 and args holds
  // "info" and "a.dll"; with no arguments both ends of the range meet and args is empty.
  std::vector<std::string> args(argv + 1, argv + argc);
  // The empty test has to come first, because args[0] does not exist in an empty vector. Only the
  // first argument is compared, so "render --help" goes on to runRender with "--help" among its
  // arguments.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    // Help that was asked for is normal output and can be piped; a missing command is a usage
    // error, so its text goes to stderr and leaves stdout empty.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : 0;
  }
  // Has to be a copy: the erase below moves the remaining elements down, and a reference to
  // args[0] would then name the next argument, or nothing at all.
  const std::string command = args[0];
  // The commands receive only what follows their name: "check P --frames 5" reaches runCheck as
  // "P", "--frames", "5".
  args.erase(args.begin());
  // Names are matched exactly and with case, so "Info" falls through to the error at the end. A
  // new command needs a branch here and its lines in kUsage.
  if (command == "info") return runInfo(args);
  if (command == "check") return runCheck(args);
  if (command == "render") return runRender(args);
  // Reached only when no name matched. The status that fail returns is handed on as the exit
  // status.
  return fail(kExitUsage, "unknown command " + command + "\n" + kSeeHelp);
}
