// The kiln-host command, run as a user runs it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/media/bitmap_font.h"
#include "host/media/contact_sheet.h"
#include "host/media/image_io.h"
#include "host/media/performer.h"
#include "host_test_support.h"
#include "scoped.h"

namespace kiln::host {
namespace {

using testing::runHost;

// The single quotes keep a path with spaces in one piece when the shell splits the command line.
const std::string kFixture = std::string("'") + KILN_HOST_FIXTURE + "'";

bool haveFfmpeg() {
  return std::system("ffmpeg -version >/dev/null 2>&1") == 0 &&
         std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

// Removes what an earlier run left but does not create the folder. A test that puts its own files
// there has to call create_directories first; one that only passes the path to --out leaves the
// creation to the command.
std::string freshFolder(const std::string& name) {
  const std::string folder = kiln::testing::processTempPath(name);
  std::filesystem::remove_all(folder);
  return folder;
}

TEST(Cli, InfoListsPluginAndParameterTable) {
  struct Case {
    std::string args;
    std::vector<std::string> phrases;
  };
  // Each phrase is looked for anywhere in the output, so a case pins the wording and the spacing
  // inside a phrase but not the order of the lines.
  const Case cases[] = {
      {"",
       {"Name:        Host Fixture", "ID:          HFX1", "FFGL API:    2.1", "Type:        effect",
        "Amount Value", "Pass, Solid, Fail", "0 .. 2", ".png, .jpg", "Picture (hidden)",
        "\"none.png\"", "Look"}},
      // One parameter by its display name in another case: every entry.
      {" --param 'mode'", {"Parameter:    1 Mode", "Entries:      3", "  0  Pass", "  2  Fail"}},
      {" --format markdown",
       {"# Host Fixture parameters",
        "| 1 | `Mode` | Mode | Look | option | Pass | Pass, Solid, Fail |",
        "| 3 | `Picture` | Picture |  | file, hidden | \"none.png\" | a file: .png, .jpg |"}},
      {" --format json",
       {"\"id\": \"HFX1\"", "\"name\": \"Mode\", \"displayName\": \"Mode\", \"type\": \"option\"",
        "\"options\": [{\"label\": \"Pass\", \"value\": 0}, {\"label\": \"Solid\", \"value\": 1}",
        "\"min\": 0, \"max\": 2", "\"extensions\": [\"png\", \"jpg\"]"}},
  };
  for (const Case& c : cases) {
    const auto result = runHost("info " + kFixture + c.args);
    ASSERT_EQ(result.exitCode, 0) << c.args << "\n" << result.output;
    for (const std::string& text : c.phrases) {
      EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    }
  }
  // A mistyped name is a usage error with status 2, and the message has to offer the closest
  // parameter, here Mode for Mood.
  const auto unknown = runHost("info " + kFixture + " --param Mood");
  EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
  EXPECT_NE(unknown.output.find("unknown parameter Mood; the nearest are: Mode"), std::string::npos)
      << unknown.output;
}

TEST(Cli, UsageAndFileErrorsExitNonZeroWithAMessage) {
  struct Case {
    std::string args;
    int exitCode;
    const char* message;
  };
  // Every case here expects status 2, the status for a command line that cannot be carried out.
  // The --out x in many of them is there so that the missing output is not the error reported; the
  // case without it checks that very message.
  const Case cases[] = {
      {"", 2, "usage:"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"info /no/such/plugin.so", 2, "plugin file not found: /no/such/plugin.so"},
      {"render " + kFixture + " --size 12by7 --out x", 2, "bad size 12by7"},
      {"render " + kFixture + " --size 0x10 --out x", 2, "bad size 0x10"},
      {"render " + kFixture + " --fps -3 --out x", 2, "--fps needs a positive number"},
      {"render " + kFixture + " --frames", 2, "--frames needs a value"},
      {"render " + kFixture + " --hardware 64 --out x", 2, "bad hardware size 64"},
      {"render " + kFixture, 2, "render needs --out"},
      {"render /no/such/plugin.so --out x", 2, "plugin file not found"},
      {"render " + kFixture + " --size 20000x16 --out x", 2,
       "bad size 20000x16 (a side is at most 16384 pixels)"},
      {"render " + kFixture + " --frobnicate", 2, "(kiln-host --help lists every option)"},
      {"render " + kFixture + " --out x.avi", 2, "unknown output type .avi"},
      {"render " + kFixture + " --out frames.png", 2, "one frame-number field"},
      {"render " + kFixture + " --out 'f_%04d_%s.png'", 2, "one frame-number field"},
      {"render " + kFixture + " --frames 3 --seconds 1 --out x", 2,
       "--frames and --seconds both give"},
      {"render " + kFixture + " --fit wide --out x", 2, "--fit takes fit, fill or stretch"},
      {"render " + kFixture + " --out a.gif --out a.gif", 2, "--out a.gif is given twice"},
      {"render " + kFixture + " --background '#12345' --out x", 2, "bad background colour"},
      {"render " + kFixture + " --out x --contact-sheet sheet.jpg", 2,
       "--contact-sheet writes a .png"},
      {"render " + kFixture + " --text-file /no/such/song.txt --out x", 2,
       "cannot read text file /no/such/song.txt"},
      {"info " + kFixture + " --format yaml", 2, "--format takes text, markdown or json"},
      {"info " + kFixture + " --notes /no/such/notes.txt", 2, "cannot read notes"},
  };
  // EXPECT rather than ASSERT, so one wrong message does not hide the results of the cases after
  // it.
  for (const Case& c : cases) {
    const auto result = runHost(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args << "\n" << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << "\n" << result.output;
  }
}

// Binary mode keeps carriage returns and broken UTF-8 exactly as given. The stream closes when the
// function returns, so the bytes are in the file before a command is started on it.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// A file that cannot be opened gives an empty string and no error, so a missing file shows up as a
// failed comparison in the caller.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Errors end the run with their status; warnings leave it at 0 and every
// frame written.
TEST(GlCli, RenderErrorsAndWarningsExitWithTheirStatusAndAMessage) {
  const std::string out = freshFolder("cli_errors");
  const std::string dir = freshFolder("cli_error_files");
  std::filesystem::create_directories(dir);
  // Inputs for the cases below. In bad.txt the byte C3 opens a two-byte UTF-8 sequence but a space
  // follows; it is the fourth byte after "caf", which is where the message must point. In cues.txt
  // the unknown name Bong stands on the third line, with the comment line counted, hence
  // "cues.txt:3".
  writeFile(dir + "/not-a-picture.png", "this is text, not a PNG");
  writeFile(dir + "/bad.txt", "caf\xC3 au lait\n");
  writeFile(dir + "/song.txt", "la la\n");
  writeFile(dir + "/cues.txt", "# cues\nf1:Bang   # a press\n1s:Bong\n");
  struct Case {
    std::string args;
    std::string environment;
    int exitCode;
    const char* message;
  };
  // Three statuses are told apart: 2 when the request itself is wrong, 1 when the plugin refuses
  // or fails during the run, and 0 when the run finishes, with or without a warning. Frames count
  // from 1, so f0 is an error, whereas f9 in a clip of two frames is a valid time that merely
  // comes too late and gives a warning.
  const Case cases[] = {
      {"--set Nope=1", "", 2, "unknown parameter Nope; the nearest are: Mode"},
      {"--set Amout=1", "", 2, "the nearest are: Amount"},
      {"--set Mode=Purple", "", 2, "its entries are: Pass, Solid, Fail"},
      {"--set Amount=5", "", 0, "warning: Amount=5 is outside its range 0 .. 2; sent as it is"},
      {"--set Mode=7", "", 0, "warning: Mode=7 is no entry of Mode (0 .. 2)"},
      {"--set 'amount value=1' --set mode=solid", "", 0, "wrote 2 frames"},
      {"", "", 0, "plugin: fixture instantiated"},  // the plugin's log, as it arrives
      {"--set Picture=/no/such/logo.png", "", 0, "warning: Picture: no file /no/such/logo.png"},
      {"--set Picture=" + dir + "/not-a-picture.png", "", 0, "cannot be decoded as a picture"},
      {"--text-file " + dir + "/bad.txt", "", 2, "is not valid UTF-8 (line 1, byte 4)"},
      {"--set text=x --text-file " + dir + "/song.txt", "", 0, "song.txt replaces --set text=..."},
      {"--lyrics " + dir + "/song.txt --lyrics-param Pictur", "", 2,
       "unknown parameter Pictur; the nearest are: Picture"},
      {"--text-param Txet --text-file " + dir + "/song.txt", "", 2,
       "unknown parameter Txet; the nearest are: Text"},
      {"--set dirt=x --text-param Dirt --text-file " + dir + "/song.txt", "", 0,
       "song.txt replaces --set dirt=..."},
      {"--input /no/such/picture.png", "", 2, "cannot read picture /no/such/picture.png"},
      {"--background /no/such/stage.png", "", 2, "background: cannot read picture"},
      {"--out /nonexistent/dir/x.gif", "", 2, "the folder /nonexistent does not exist"},
      {"--out /proc/x.mp4", "", 2, "cannot write /proc/x.mp4"},
      {"--out " + out + "_new/", "", 0, "wrote 2 frames"},
      {"--input /no/such/clip.mov", "", 2, "no video file /no/such/clip.mov"},
      {"--input-loop maybe", "", 2,
       "--input-loop takes on or off"},  // a new last folder, given with a slash
      {"--contact-sheet /proc/sheet.png", "", 2, "cannot write /proc/sheet.png"},
      {"--size 9000x9000 --contact-sheet /proc/sheet.png", "", 2,
       "warning: frames of 9000x9000 need about 2.3 GB"},
      {"--frames 1", "", 0, "wrote 1 frame (16x8"},
      {"--background none --out " + out + ".mp4", "", 0,
       "has no alpha: the transparency of --background none is lost"},
      {"", "KILN_HOST_FIXTURE_REFUSE=1", 1, "refused to instantiate"},
      {"--set Mode=Fail", "", 1, "failed to process frame 1"},
      {"--strict --set Dirt=program", "", 1, "FF_PROCESS_OPENGL: program"},
      {"--cue 1s:Amout=1", "", 2,
       "--cue 1s:Amout=1: unknown parameter Amout; the nearest are: Amount"},
      {"--cue 1s:Amount", "", 2, "Amount is no button; give it a value (Amount=VALUE)"},
      {"--cue soon:Bang", "", 2,
       "soon is no time of the clip: seconds like 2.5s or a frame like f75"},
      {"--cue Bang", "", 2, "Bang is no cue (a cue is WHEN:NAME[=VALUE]"},
      {"--cue f0:Bang", "", 2, "f0 is no time of the clip"},
      {"--cue 1s:Mode=Purple", "", 2, "its entries are: Pass, Solid, Fail"},
      {"--cues /no/such/cues.txt", "", 2, "cannot read the cues file /no/such/cues.txt"},
      {"--cues " + dir + "/cues.txt", "", 2, "cues.txt:3: unknown parameter Bong"},
      {"--cue f9:Bang", "", 0, "warning: a cue of Bang comes after the last frame (2)"},
  };
  // The case's own arguments come last on the line, so a repeated --frames or --size replaces the
  // default before it: "--frames 1" yields "wrote 1 frame". A second --out adds an output instead
  // of replacing the first.
  for (const Case& c : cases) {
    const auto result =
        runHost("render " + kFixture + " --frames 2 --size 16x8 --out " + out + " " + c.args,
                c.environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args << "\n" << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << "\n" << result.output;
  }
}

TEST(GlCli, RendersNumberedFramesOfThePerformer) {
  const std::string out = freshFolder("cli_frames");
  // 0.3 s at 10 fps makes 3 frames. The hardware size of 64x32 is larger than the 40x24 picture,
  // so the comparison below also shows that the extra area does not shift the picture or leak into
  // it.
  const auto result =
      runHost("render " + kFixture +
              " --strict --fps 10 --seconds 0.3 --size 40x24 --hardware 64x32 --background none"
              " --out " +
              out);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* text :
       {"frame 3/3", " fps, ", " left", "wrote 3 frames (40x24, 0.3 s at 10 fps) to "}) {
    EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
  }
  // This proves the frame count only because freshFolder cleared the folder; a fourth frame left
  // by an earlier run would fail it.
  EXPECT_FALSE(std::filesystem::exists(out + "/frame_0004.png"));
  for (int f = 1; f <= 3; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%04d.png", f);
    Image frame;
    std::string error;
    ASSERT_TRUE(readImage(out + name, frame, &error)) << error;
    // File numbers start at 1 but time starts at 0, so frame f shows the moment (f - 1) / 10 s:
    // frame 3 is the performer at 0.2 s. With no --input given, the performer is what the fixture
    // receives and passes through.
    const Image expected = renderPerformer(40, 24, (f - 1) / 10.0);
    ASSERT_EQ(frame.width, 40);
    ASSERT_EQ(frame.height, 24);
    // Keeps the largest difference of the frame, so a bad frame gives one failure and not one for
    // each of its 3840 bytes.
    int worst = 0;
    for (size_t i = 0; i < frame.rgba.size(); ++i) {
      worst = std::max(worst, std::abs(frame.rgba[i] - expected.rgba[i]));
    }
    EXPECT_LE(worst, 1) << name;
  }
}

TEST(GlCli, WritesAnAnimatedGif) {
  const std::string gif = kiln::testing::processTempPath("cli_anim.gif");
  // Without this, a GIF from an earlier run could satisfy the header check.
  std::filesystem::remove(gif);
  const auto result = runHost("render " + kFixture + " --frames 4 --size 32x18 --out " + gif);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::FILE* f = std::fopen(gif.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char header[6] = {};
  EXPECT_EQ(std::fread(header, 1, 6, f), 6u);
  std::fclose(f);
  // The array has no room for a terminating zero, so the string is built with its length stated.
  EXPECT_EQ(std::string(header, 6), "GIF89a");
  std::filesystem::remove(gif);
}

// The video path, against a stand-in ffmpeg that keeps what it is given.
TEST(GlCli, PipesRawFramesToFfmpegForMp4) {
  // The folder holds an executable script called ffmpeg, and the run puts that folder first in
  // PATH, so the command finds the script before any real encoder.
  const std::string dir = freshFolder("cli_fake_ffmpeg");
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/ffmpeg";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A call with -version succeeds at once and leaves no trace. Any other call stores its
    // arguments and its standard input next to the script, as ffmpeg.args and ffmpeg.data, and
    // exits with the status of cat.
    std::fputs(
        "#!/bin/sh\n"
        "[ \"$1\" = -version ] && exit 0\n"
        "echo \"$@\" > \"$0.args\"\n"
        "cat > \"$0.data\"\n",
        f);
    // The file has to be closed before it is run, both to flush its text and because a file still
    // open for writing cannot be executed on Linux. The owner permissions then make it executable.
    std::fclose(f);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  // The space and the apostrophe test the quoting the command does itself when it starts ffmpeg; a
  // path pasted plainly into a shell line would break there. The double quotes in the call below
  // only carry the name through the test's own shell.
  const std::string video = dir + "/it's here.mp4";
  const auto result =
      runHost("render " + kFixture +
                  " --frames 3 --fps 10 --size 31x18 --background none --out \"" + video + "\"",
              "PATH='" + dir + "':\"$PATH\"");
  ASSERT_EQ(result.exitCode, 0) << result.output;

  std::ifstream args(script + ".args");
  std::string line;
  std::getline(args, line);
  // The raw input keeps the odd width of 31 pixels, so the size given with -s has to match the
  // bytes on the pipe; a wrong width would shear every row.
  for (const char* text : {"-f rawvideo -pix_fmt rgba -s 31x18 -framerate 10 -i -",
                           "-pix_fmt yuv420p", "-r 10 ", "it's here.mp4"}) {
    EXPECT_NE(line.find(text), std::string::npos) << text << "\n" << line;
  }
  std::ifstream data(script + ".data", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(data)), {});
  // Raw RGBA has no headers or padding: 31 * 18 * 4 is 2232 bytes a frame and 6696 for three. The
  // exact size shows that no frame was lost or sent twice.
  ASSERT_EQ(bytes.size(), 3u * 31 * 18 * 4);
  // The first 2232 bytes are frame 1, which shows time 0. Only this frame is compared by its
  // content.
  const Image first = renderPerformer(31, 18, 0.0);
  for (size_t i = 0; i < first.rgba.size(); ++i) {
    ASSERT_LE(std::abs(bytes[i] - first.rgba[i]), 1) << "byte " << i;
  }

  // With this PATH no ffmpeg can be found. The command line itself is well formed, so the status
  // is 1, a failed run, and not 2.
  const auto missing =
      runHost("render " + kFixture + " --frames 1 --size 8x8 --out x.mp4", "PATH=/nonexistent");
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_NE(missing.output.find("needs ffmpeg"), std::string::npos) << missing.output;

  // An encoder that fails is a failed run, even when it took every frame.
  writeFile(script, "#!/bin/sh\n[ \"$1\" = -version ] && exit 0\ncat > /dev/null\nexit 1\n");
  // Rewriting the script keeps its execute permission, since truncating an existing file leaves
  // its mode alone. This version reads all its input before it exits with 1, so no write to the
  // pipe fails and the encoder's exit status is the one sign of trouble.
  const auto broken =
      runHost("render " + kFixture + " --frames 2 --size 8x8 --out " + dir + "/broken.mp4",
              "PATH='" + dir + "':\"$PATH\"");
  EXPECT_EQ(broken.exitCode, 1) << broken.output;
  EXPECT_NE(broken.output.find("ffmpeg could not write"), std::string::npos) << broken.output;
}

// Frame n of a GIF starts at round(100 n / fps) hundredths, so the clip keeps
// its length whatever the rate.
TEST(GlCli, GifFrameDelaysAddUpToTheClipLength) {
  struct Case {
    const char* fps;
    int frames;
  };
  // At 30 fps the frames start at 0, 3, 7 and 10 hundredths, so the delays run 3, 4, 3. Rounding
  // each delay by itself to 3 would shorten 31 frames from 103 hundredths to 93. At 24 fps frame 3
  // falls on exactly 12.5, which lround takes up to 13.
  for (const Case& c : {Case{"30", 31}, Case{"29.97", 20}, Case{"24", 17}, Case{"60", 13}}) {
    const std::string gif = kiln::testing::processTempPath("cli_timing.gif");
    const auto result = runHost("render " + kFixture + " --fps " + c.fps + " --frames " +
                                std::to_string(c.frames) + " --size 8x4 --out " + gif);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string bytes = readFile(gif);
    int* delays = nullptr;
    int w = 0, h = 0, count = 0, channels = 0;
    // Decodes every frame in one call and returns one delay for each. The pixels and the delay
    // array are separate allocations, and both are released at the end of the loop body.
    stbi_uc* pixels = stbi_load_gif_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &delays, &w, &h,
                                                &count, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(count, c.frames);
    const double fps = std::stod(c.fps);
    int startMs = 0;
    for (int n = 0; n < count; ++n) {
      // Before its own delay is added, startMs is the sum of the delays of frames 0 to n - 1,
      // which is the moment frame n appears. The rounded hundredths are multiplied by 10 to
      // compare in milliseconds.
      EXPECT_EQ(startMs, 10 * std::lround(100.0 * n / fps)) << c.fps << " fps, frame " << n;
      startMs += delays[n];  // stb gives milliseconds
    }
    // After the loop startMs also holds the last frame's delay, which no start time checks.
    // Divided by 10 it is the clip's length in hundredths, allowed to be off by one for rounding.
    EXPECT_NEAR(startMs / 10.0, 100.0 * c.frames / fps, 1.0) << c.fps << " fps";
    stbi_image_free(pixels);
    std::free(delays);
  }
}

// Each cell of the sheet is the frame it names, from the same run.
TEST(Cli, ContactSheetLabelsCarryTheSongClockAndShortenToFit) {
  const std::string note = "0:12.40";
  const std::string full = "FRAME 12  BEAT 3  " + note;
  // The width limit is inclusive: a label exactly as wide as its cell keeps the long form, and one
  // pixel less switches to the short form. The note survives in both, and without a note no spaces
  // trail behind the beat.
  EXPECT_EQ(contactSheetLabel(12, 3, textWidth(full, 1), 1, note), full);
  EXPECT_EQ(contactSheetLabel(12, 3, textWidth(full, 1) - 1, 1, note), "F12 B3 " + note);
  EXPECT_EQ(contactSheetLabel(12, 3, 320, 1), "FRAME 12  BEAT 3");
}

TEST(GlCli, ContactSheetShowsEvenlySpacedFramesWithLabels) {
  const std::string out = freshFolder("cli_sheet");
  const std::string sheetPath = out + "/sheet.png";
  // 14 frames are two more than the sheet's 12 cells, so the choice of frames is tested as well as
  // their placing.
  const auto result = runHost("render " + kFixture + " --fps 5 --frames 14 --size 32x18 --out " +
                              out + "/f_%03d.png --contact-sheet " + sheetPath);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const ContactSheetLayout layout = contactSheetLayout(14, 32, 18);
  // Cell i holds frame 1 + i * 13 / 11, rounded to the nearest, so the first and last frames are
  // both shown. Cell 3 gives 1 + 3.55, which rounds to frame 5, and so frame 4 is skipped; frame
  // 11 drops out the same way.
  EXPECT_EQ(layout.frames, (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14}));
  // Frame f starts (f - 1) / 5 s into the clip, which is (f - 1) * 0.4 beats, and its label shows
  // the whole part plus 1. Frame 5 is at 1.6 and so in beat 2; frame 6 is at 2.0 and opens beat 3.
  const int beats[] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 5, 5, 6};
  EXPECT_EQ(layout.columns, 4);
  EXPECT_EQ(layout.rows, 3);
  Image sheet;
  std::string error;
  ASSERT_TRUE(readImage(sheetPath, sheet, &error)) << error;
  ASSERT_EQ(sheet.width, layout.width);
  ASSERT_EQ(sheet.height, layout.height);
  // Cells as large as the frames mean no scaling, and this is what allows the exact pixel
  // comparison below.
  ASSERT_EQ(layout.cellWidth, 32);
  ASSERT_EQ(layout.cellHeight, 18);
  for (size_t i = 0; i < layout.frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f_%03d.png", layout.frames[i]);
    Image frame;
    ASSERT_TRUE(readImage(out + name, frame, &error)) << error;
    int differing = 0, lit = 0, differingLabel = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* a = frame.pixel(x, y);
        const uint8_t* b = sheet.pixel(layout.cellX(i) + x, layout.cellY(i) + y);
        // Counts pixels that differ in any of the four channels, alpha included.
        differing += !std::equal(a, a + 4, b);
      }
    }
    // The label names the frame and its beat (at 5 fps and 120 BPM, two
    // beats a second, counted from 1): the same letters as drawn alone.
    Image label(layout.cellWidth, layout.labelHeight);
    // A cell 32 pixels wide holds only the short form of the label, such as "F12 B5". The column
    // and the 2 pixel drop must match where the sheet puts its text, or the comparison fails on
    // correct letters.
    drawText(label, 0, 2, "F" + std::to_string(layout.frames[i]) + " B" + std::to_string(beats[i]),
             1, 255, 255, 255);
    for (int y = 0; y < layout.labelHeight; ++y) {
      for (int x = 0; x < layout.cellWidth; ++x) {
        // The label strip lies directly below the cell's picture. On the sheet a pixel counts as
        // drawn when its red is above 128, while in the reference image any alpha other than zero
        // marks a letter, so the two images need not share a background.
        const bool drawn =
            sheet.pixel(layout.cellX(i) + x, layout.cellY(i) + layout.cellHeight + y)[0] > 128;
        lit += drawn;
        differingLabel += drawn != (label.pixel(x, y)[3] != 0);
      }
    }
    EXPECT_EQ(differing, 0) << "cell " << i << " is not frame " << layout.frames[i];
    // Without this count, an empty strip would agree with an empty reference and the check after
    // it would pass with no label at all.
    EXPECT_GT(lit, 10) << "cell " << i << " has no label";
    EXPECT_EQ(differingLabel, 0) << "cell " << i << " label";
  }
  // The frames differ from one another, so a cell showing the wrong one would
  // have been caught.
  Image first, second;
  ASSERT_TRUE(readImage(out + "/f_001.png", first, &error));
  ASSERT_TRUE(readImage(out + "/f_002.png", second, &error));
  EXPECT_NE(first.rgba, second.rgba);
}

TEST(GlCli, SquareInputKeepsItsAspectUnlessTold) {
  // An 8x8 picture of four horizontal bands: red, green, blue, white.
  const std::string dir = freshFolder("cli_aspect");
  std::filesystem::create_directories(dir);
  Image square(8, 8);
  const uint8_t bands[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = square.pixel(x, y);
      // y / 2 gives each band two rows: red in rows 0 and 1, green in 2 and 3, blue in 4 and 5,
      // white in 6 and 7.
      std::copy(bands[y / 2], bands[y / 2] + 3, p);
      p[3] = 255;
    }
  }
  std::string error;
  ASSERT_TRUE(writePng(dir + "/square.png", square, &error)) << error;
  const uint8_t clear[4] = {0, 0, 0, 0};
  const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
  const uint8_t blue[4] = {0, 0, 255, 255}, white[4] = {255, 255, 255, 255};
  // The colour is a pointer to one of the arrays above, so those arrays have to outlive the case
  // table.
  struct Probe {
    int x, y;
    const uint8_t* rgba;
  };
  struct Case {
    std::string args;
    int width, height;
    std::vector<Probe> probes;
  };
  // Fitted, the square keeps its size and covers columns 4 to 11, so x = 2 is a clear bar and x =
  // 5 is picture. Filled, each band grows to four rows and rows 4 to 11 stay: output row 1 is
  // scaled row 5, green, and output row 6 is scaled row 10, blue. Stretched, only the width
  // doubles and the rows stay where they were.
  const Case cases[] = {
      // Fitted: an 8x8 square in the middle of 16x8, clear bars left and right.
      {"--size 16x8", 16, 8, {{1, 4, clear}, {14, 4, clear}, {8, 0, red}, {8, 7, white}}},
      {"--size 16x8 --fit fit", 16, 8, {{2, 1, clear}, {5, 2, green}, {10, 5, blue}}},
      // Filled: scaled to 16x16, the middle eight rows kept (green and blue).
      {"--size 16x8 --fit fill", 16, 8, {{0, 1, green}, {15, 1, green}, {0, 6, blue}}},
      // Stretched: all four bands across the whole width.
      {"--size 16x8 --fit stretch", 16, 8, {{0, 0, red}, {15, 3, green}, {0, 7, white}}},
      // No size: the picture's own.
      {"", 8, 8, {{0, 0, red}, {7, 7, white}}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, because they all write frame_0001.png and an earlier picture must not
    // stand in for a missing one.
    const std::string out = freshFolder("cli_aspect_out");
    // With no background behind the frames, the bars at the sides of a fitted picture stay
    // transparent and can be told from black.
    const auto result = runHost("render " + kFixture + " --frames 1 --background none --input " +
                                dir + "/square.png " + c.args + " --out " + out);
    ASSERT_EQ(result.exitCode, 0) << c.args << "\n" << result.output;
    Image frame;
    ASSERT_TRUE(readImage(out + "/frame_0001.png", frame, &error)) << error;
    ASSERT_EQ(frame.width, c.width) << c.args;
    ASSERT_EQ(frame.height, c.height) << c.args;
    for (const Probe& p : c.probes) {
      const uint8_t* got = frame.pixel(p.x, p.y);
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(got[k], p.rgba[k], 2) << c.args << " at " << p.x << "," << p.y << " ch " << k;
      }
    }
  }
}

// Cues from the command line and from a file act on their frames, in order;
// a button pressed without a value is released on the next frame.
TEST(GlCli, CuesActOnTheirFramesAndAPressIsReleasedOnTheNext) {
  const std::string dir = freshFolder("cli_cues");
  std::filesystem::create_directories(dir);
  // The file mixes both ways of giving a time and adds a comment line, an empty line, spaces
  // around the separators and a trailing comment. 0.5 s at 4 fps is two frames after the first, so
  // frame 3.
  writeFile(dir + "/cues.txt",
            "# the second frame\nf2:Bang\n\n0.5s : Bang = 1  # frame 3 at 4 fps\n");
  // The cue from the command line falls at 1 s, which is frame 5 at 4 fps, the last frame of the
  // clip.
  const auto result = runHost("render " + kFixture + " --fps 4 --frames 5 --size 8x8 --cues " +
                              dir + "/cues.txt --cue 1s:Bang=0.25 --out " + dir + "/frames");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The plugin says each value it is set to, and before which frame.
  std::vector<std::string> said;
  std::istringstream lines(result.output);
  // Keeps the lines that begin with "plugin: Bang" and cuts off the 8 characters of "plugin: ",
  // leaving what the fixture itself said.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("plugin: Bang", 0) == 0) said.push_back(line.substr(8));
  // The press on frame 2 has no value, so a 0 follows before frame 3, and it has to come before
  // the new 1 of that same frame or it would cancel it. The cues with a value of their own are not
  // released: no 0 appears before frame 4.
  EXPECT_EQ(said, (std::vector<std::string>{"Bang 1 before frame 2", "Bang 0 before frame 3",
                                            "Bang 1 before frame 3", "Bang 0.25 before frame 5"}))
      << result.output;
}

TEST(GlCli, TextFileReachesThePluginWithItsLineBreaks) {
  const std::string dir = freshFolder("cli_text_file");
  std::filesystem::create_directories(dir);
  // Holds a two-byte letter, a Windows line ending, an empty line and a final line break, so that
  // any tidying of the text on its way to the plugin would show.
  const std::string lyric = "Une fois \xC3\xA0 Paris\r\nsecond line\n\nafter a pause\n";
  writeFile(dir + "/song.txt", "\xEF\xBB\xBF" + lyric);  // with a byte order mark
  // The variable names the file into which the fixture writes the text it received.
  const auto result = runHost("render " + kFixture + " --frames 1 --size 8x8 --text-file " + dir +
                                  "/song.txt --out " + dir + "/frames",
                              "KILN_HOST_FIXTURE_TEXT_LOG=" + dir + "/received.txt");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The byte order mark written in front of the lyric must be gone, and everything after it must
  // be unchanged byte for byte.
  EXPECT_EQ(readFile(dir + "/received.txt"), lyric);
}

// The real encoder, when it is installed: H.264 in 4:2:0 at the exact rate
// with every frame.
TEST(GlCli, Mp4HasEveryFrameAtTheExactRate) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  struct Case {
    const char* fps;
    int frames;
    const char* rate;
  };
  // 29.97 has to become the broadcast rate 30000/1001 and not 2997/100, which would slowly drift
  // from it.
  for (const Case& c : {Case{"24", 12, "24/1"}, Case{"29.97", 10, "30000/1001"}}) {
    const std::string video = kiln::testing::processTempPath("cli_real.mp4");
    std::filesystem::remove(video);
    // The width of 33 is odd, and 4:2:0 video stores colour for pairs of columns, so the finished
    // video is expected to be 34 wide.
    const auto result = runHost("render " + kFixture + " --fps " + c.fps + " --frames " +
                                std::to_string(c.frames) + " --size 33x18 --out " + video);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string probe = kiln::testing::processTempPath("cli_real.txt");
    // With -count_frames, ffprobe decodes the stream and counts what it finds, so nb_read_frames
    // does not rest on a number in the file's header.
    ASSERT_EQ(std::system(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                           "stream=codec_name,pix_fmt,r_frame_rate,nb_read_frames,width,height "
                           "-of default=noprint_wrappers=1 '" +
                           video + "' > '" + probe + "'")
                              .c_str()),
              0);
    const std::string info = readFile(probe);
    for (const std::string& line :
         {std::string("codec_name=h264"), std::string("pix_fmt=yuv420p"), std::string("width=34"),
          std::string("height=18"), std::string("r_frame_rate=") + c.rate,
          "nb_read_frames=" + std::to_string(c.frames)}) {
      // The line break is part of the search, so a longer number that starts with the same digits
      // does not match.
      EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << "\n" << info;
    }
  }
}

// A video input (ProRes 4444 with alpha, 5 fps) arrives frame by frame,
// resampled to the render's 10 fps, its alpha kept, looped when the render is
// longer (or its last frame held); an image sequence gives one picture a
// frame. The fixture's "Pass" copies its input to the output.
TEST(GlCli, VideoAndImageSequenceInputsArriveInOrderAtTheRendersRate) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  const std::string dir = freshFolder("cli_video_in");
  std::filesystem::create_directories(dir);
  // One colour for each picture, so a frame's colour tells which picture it came from. The fourth
  // is half transparent, to show that alpha survives the trip.
  const std::array<std::array<uint8_t, 4>, 5> colours = {{{255, 0, 0, 255},
                                                          {0, 255, 0, 255},
                                                          {0, 0, 255, 255},
                                                          {255, 255, 0, 128},
                                                          {255, 255, 255, 255}}};
  std::string error;
  // Each picture is a single flat colour, which is why one pixel in the middle is enough to
  // recognise it later. The pixels are premultiplied before writing, and the rendered frames are
  // turned back before they are compared, so the table above can stay in straight colour.
  for (size_t i = 0; i < colours.size(); ++i) {
    Image picture(16, 8);
    for (size_t p = 0; p < picture.rgba.size(); p += 4)
      std::copy(colours[i].begin(), colours[i].end(), picture.rgba.begin() + p);
    premultiply(picture);
    ASSERT_TRUE(writePng(dir + "/f" + std::to_string(i + 1) + ".png", picture, &error)) << error;
  }
  // Five pictures at 5 fps make a clip of exactly one second.
  ASSERT_EQ(std::system(("ffmpeg -v error -framerate 5 -start_number 1 -i '" + dir +
                         "/f%d.png' -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le '" + dir +
                         "/clip.mov'")
                            .c_str()),
            0);
  struct Case {
    std::string args;
    std::vector<int> want;  // the colour of each frame
  };
  // At 10 fps, output frame k, counted from 0, shows clip picture k / 2 rounded down, so each
  // appears twice. Frames 10 and 11 lie past the clip's one second: looping starts again at
  // picture 0, and with the loop off picture 4 stays. The sequence is read at the render's own
  // rate, one picture a frame.
  const Case cases[] = {
      {"--input " + dir + "/clip.mov --fps 10 --frames 12", {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}},
      {"--input " + dir + "/clip.mov --fps 10 --frames 12 --input-loop off",
       {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4}},
      {"--input '" + dir + "/f%d.png' --fps 5 --frames 5", {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, since the frame names repeat from one case to the next.
    const std::string out = freshFolder("cli_video_in_out");
    const auto result =
        runHost("render " + kFixture + " --background none " + c.args + " --out " + out);
    ASSERT_EQ(result.exitCode, 0) << c.args << "\n" << result.output;
    for (size_t k = 0; k < c.want.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%04zu.png", k + 1);
      Image frame;
      ASSERT_TRUE(readImage(out + name, frame, &error)) << error;
      ASSERT_EQ(frame.width, 16) << c.args;
      unpremultiply(frame);
      const uint8_t* got = frame.pixel(8, 4);
      // The tolerance of 3 leaves room for the lossy codec and for rounding when colour is divided
      // by alpha again.
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(got[ch], colours[c.want[k]][ch], 3)
            << c.args << " frame " << k + 1 << " ch " << ch;
    }
  }
}

// `kiln-host check` passes the fixture and names the check each of its
// faults fails.
TEST(GlCli, CheckPassesAGoodPluginAndCatchesEachFault) {
  const std::string args = "check " + kFixture + " --size 64x36 --frames 12";
  const auto good = runHost(args);
  EXPECT_EQ(good.exitCode, 0) << good.output;
  for (const char* check : {"parameters", "frames", "objects", "hostile values", "texts",
                            "two instances", "resize", "reload"}) {
    // The report pads the names to 16 characters, so the search text is padded the same way:
    // "frames" gets ten spaces, then one more before "passed".
    std::string name = check;
    name.resize(16, ' ');
    EXPECT_NE(good.output.find("check " + name + " passed"), std::string::npos) << check << "\n"
                                                                                << good.output;
  }
  struct Fault {
    const char* environment;
    const char* failed;
  };
  // Each variable switches on one fault in the fixture, and the text names the check that has to
  // notice it. The runs of spaces are the same padding to 16 characters. What the other checks
  // report in that run is not tested.
  for (const Fault& f :
       {Fault{"KILN_HOST_FIXTURE_LEAK=1", "check objects          FAILED: after 6 frames"},
        Fault{"KILN_HOST_FIXTURE_KEEP_NAN=1", "check hostile values   FAILED"},
        Fault{"KILN_HOST_FIXTURE_DIRT=texture", "check frames           FAILED"}}) {
    const auto result = runHost(args, f.environment);
    EXPECT_EQ(result.exitCode, 1) << f.environment << "\n" << result.output;
    EXPECT_NE(result.output.find(f.failed), std::string::npos) << f.environment << "\n"
                                                               << result.output;
  }
  // A missing argument is a usage error with status 2, so a script can tell it from a plugin that
  // fails a check, which gives 1.
  const auto usage = runHost("check");
  EXPECT_EQ(usage.exitCode, 2) << usage.output;
  EXPECT_NE(usage.output.find("check needs a plugin"), std::string::npos) << usage.output;
}

// ProRes 4444 (.mov) and VP9 (.webm) keep the frames' transparency: the
// stream has alpha, every frame at the exact rate, and the alpha decoded
// back is the PNG frames' (straight colour, as videos with alpha carry it).
TEST(GlCli, AlphaVideosKeepTheTransparency) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  const std::string dir = freshFolder("cli_alpha");
  std::filesystem::create_directories(dir);
  // One run writes both videos and the PNG frames, so the PNG is an exact reference for what each
  // encoder was given.
  const auto result =
      runHost("render " + kFixture + " --fps 12 --frames 4 --size 31x18 --background none --out " +
              dir + "/a.mov --out " + dir + "/a.webm --out " + dir + "/frames");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  Image png;
  std::string error;
  ASSERT_TRUE(readImage(dir + "/frames/frame_0001.png", png, &error)) << error;
  struct Case {
    const char* file;
    const char* codec;
    const char* alpha;    // the line of ffprobe's output that says it has alpha
    const char* decoder;  // VP9's alpha needs libvpx to decode
  };
  // The two formats show their alpha in different places. ProRes has it in the pixel format, while
  // VP9 in WebM keeps it in a second stream beside the colour, announced by a tag, and ffmpeg's
  // built-in VP9 decoder ignores that; hence the libvpx decoder for the second case.
  for (const Case& c : {Case{"a.mov", "prores", "pix_fmt=yuva444p12le", ""},
                        Case{"a.webm", "vp9", "TAG:alpha_mode=1", "-c:v libvpx-vp9 "}}) {
    SCOPED_TRACE(c.file);
    const std::string video = dir + "/" + c.file;
    const std::string probe = dir + "/probe.txt";
    ASSERT_EQ(std::system(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                           "stream=codec_name,pix_fmt,r_frame_rate,nb_read_frames:stream_tags "
                           "-of default=noprint_wrappers=1 '" +
                           video + "' > '" + probe + "'")
                              .c_str()),
              0);
    const std::string info = readFile(probe);
    for (const std::string& line :
         {std::string("codec_name=") + c.codec, std::string(c.alpha),
          std::string("r_frame_rate=12/1"), std::string("nb_read_frames=4")}) {
      EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << "\n" << info;
    }
    const std::string raw = dir + "/frame.rgba";
    // Decodes just the first frame to bare RGBA bytes. Both cases use the same output name, and -y
    // lets the second overwrite the first without asking.
    ASSERT_EQ(std::system(("ffmpeg -v error -y " + std::string(c.decoder) + "-i '" + video +
                           "' -frames:v 1 -f rawvideo -pix_fmt rgba '" + raw + "'")
                              .c_str()),
              0);
    const std::string bytes = readFile(raw);
    // 31 * 18 * 4 is 2232 bytes. Equal sizes also keep the loop below within both buffers, since
    // it indexes the two together.
    ASSERT_EQ(bytes.size(), png.rgba.size());
    int transparent = 0, worst = 0;
    // Looks at the alpha bytes only. The cast matters because char may be signed: an alpha of 255
    // would otherwise read as -1 and seem 256 away from the PNG's value.
    for (size_t i = 3; i < bytes.size(); i += 4) {
      transparent += png.rgba[i] == 0;
      worst = std::max(worst, std::abs(static_cast<uint8_t>(bytes[i]) - png.rgba[i]));
    }
    // Guards the comparison after it: were the frame opaque everywhere, a video that had lost its
    // alpha would match it. The count is in pixels, out of 558.
    EXPECT_GT(transparent, 100);  // the performer's background is transparent
    EXPECT_LE(worst, 8);
  }
}

}  // namespace
}  // namespace kiln::host
