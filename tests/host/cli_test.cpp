// The kiln-host command, run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/image_io.h"
#include "host/performer.h"
#include "host_test_support.h"

namespace kiln::host {
namespace {

using test::runHost;

const std::string kFixture = std::string("'") + KILN_HOST_FIXTURE + "'";

std::string freshFolder(const std::string& name) {
  const std::string folder = ::testing::TempDir() + name;
  std::filesystem::remove_all(folder);
  return folder;
}

TEST(Cli, InfoListsPluginAndParameterTable) {
  const auto result = runHost("info " + kFixture);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* text : {"Name:        Host Fixture", "ID:          HFX1", "FFGL API:    2.1",
                           "Type:        effect", "Amount Value", "Pass, Solid, Fail", "0 .. 2",
                           ".png, .jpg", "Picture (hidden)", "\"none.png\"", "Look"}) {
    EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
  }
}

TEST(Cli, UsageAndFileErrorsExitNonZeroWithAMessage) {
  struct Case {
    std::string args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"", 2, "usage:"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"info /no/such/plugin.so", 1, "plugin file not found: /no/such/plugin.so"},
      {"render " + kFixture + " --size 12by7 --out x", 2, "bad size 12by7"},
      {"render " + kFixture + " --size 0x10 --out x", 2, "bad size 0x10"},
      {"render " + kFixture + " --fps -3 --out x", 2, "--fps needs a positive number"},
      {"render " + kFixture + " --frames", 2, "--frames needs a value"},
      {"render " + kFixture + " --hardware 64 --out x", 2, "bad hardware size 64"},
      {"render " + kFixture, 2, "render needs --out"},
      {"render /no/such/plugin.so --out x", 1, "plugin file not found"},
  };
  for (const Case& c : cases) {
    const auto result = runHost(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args << "\n" << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << "\n" << result.output;
  }
}

TEST(GlCli, RenderErrorsExitNonZeroWithAMessage) {
  const std::string out = freshFolder("cli_errors");
  struct Case {
    std::string args;
    std::string environment;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"--set Nope=1", "", 2, "unknown parameter Nope"},
      {"--set Mode=Purple", "", 2, "\"Purple\" is not a value for option parameter Mode"},
      {"--input /no/such/picture.png", "", 1, "cannot read picture /no/such/picture.png"},
      {"", "KILN_HOST_FIXTURE_REFUSE=1", 1, "refused to instantiate"},
      {"--set Mode=Fail", "", 1, "failed to process frame 1"},
      {"--strict --set Dirt=program", "", 1, "FF_PROCESS_OPENGL: program"},
  };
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
  const auto result =
      runHost("render " + kFixture +
              " --strict --fps 10 --seconds 0.3 --size 40x24 --hardware 64x32 --out " + out);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("frame 3/3"), std::string::npos) << result.output;
  EXPECT_FALSE(std::filesystem::exists(out + "/frame_0004.png"));
  for (int f = 1; f <= 3; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%04d.png", f);
    Image frame;
    std::string error;
    ASSERT_TRUE(readImage(out + name, frame, &error)) << error;
    const Image expected = renderPerformer(40, 24, (f - 1) / 10.0);
    ASSERT_EQ(frame.width, 40);
    ASSERT_EQ(frame.height, 24);
    int worst = 0;
    for (size_t i = 0; i < frame.rgba.size(); ++i) {
      worst = std::max(worst, std::abs(frame.rgba[i] - expected.rgba[i]));
    }
    EXPECT_LE(worst, 1) << name;
  }
}

TEST(GlCli, WritesAnAnimatedGif) {
  const std::string gif = ::testing::TempDir() + "cli_anim.gif";
  std::filesystem::remove(gif);
  const auto result = runHost("render " + kFixture + " --frames 4 --size 32x18 --out " + gif);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::FILE* f = std::fopen(gif.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char header[6] = {};
  EXPECT_EQ(std::fread(header, 1, 6, f), 6u);
  std::fclose(f);
  EXPECT_EQ(std::string(header, 6), "GIF89a");
  std::filesystem::remove(gif);
}

// The video path, against a stand-in ffmpeg that keeps what it is given.
TEST(GlCli, PipesRawFramesToFfmpegForMp4) {
  const std::string dir = freshFolder("cli_fake_ffmpeg");
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/ffmpeg";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "#!/bin/sh\n"
        "[ \"$1\" = -version ] && exit 0\n"
        "echo \"$@\" > \"$0.args\"\n"
        "cat > \"$0.data\"\n",
        f);
    std::fclose(f);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  const std::string video = dir + "/it's here.mp4";
  const auto result =
      runHost("render " + kFixture + " --frames 3 --fps 10 --size 31x18 --out \"" + video + "\"",
              "PATH='" + dir + "':\"$PATH\"");
  ASSERT_EQ(result.exitCode, 0) << result.output;

  std::ifstream args(script + ".args");
  std::string line;
  std::getline(args, line);
  for (const char* text : {"-f rawvideo -pix_fmt rgba -s 31x18 -r 10 -i -", "it's here.mp4"}) {
    EXPECT_NE(line.find(text), std::string::npos) << text << "\n" << line;
  }
  std::ifstream data(script + ".data", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(data)), {});
  ASSERT_EQ(bytes.size(), 3u * 31 * 18 * 4);
  const Image first = renderPerformer(31, 18, 0.0);
  for (size_t i = 0; i < first.rgba.size(); ++i) {
    ASSERT_LE(std::abs(bytes[i] - first.rgba[i]), 1) << "byte " << i;
  }

  const auto missing =
      runHost("render " + kFixture + " --frames 1 --size 8x8 --out x.mp4", "PATH=/nonexistent");
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_NE(missing.output.find("needs ffmpeg"), std::string::npos) << missing.output;
}

}  // namespace
}  // namespace kiln::host
