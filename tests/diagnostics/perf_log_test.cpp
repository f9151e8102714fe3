#include "diagnostics/perf_log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fake_queries.h"
#include "ffgl/plugin_base.h"
#include "test_support.h"

namespace kiln::diagnostics {
namespace {

using testing::FakeQueries;
using testing::readLines;
using testing::TempDir;
using testing::touch;

// ---- the line -------------------------------------------------------------

struct LineCase {
  const char* what;
  PerfLine line;
  const char* expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class PerfLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(PerfLineFormat, MatchesTheLogLayout) {
  EXPECT_EQ(formatPerfLine(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PerfLineFormat,
    ::testing::Values(
        LineCase{"full scale 1080p",
                 {"2024-05-06 07:08:09", "Kiln WordPulse", 1920, 1080, 1.0, 59.94, 1.234, 2.5,
                  0.756, 1.5},
                 "2024-05-06 07:08:09  Kiln WordPulse     1920x1080  scale 100%   59.9 fps  "
                 "gpu   1.23 ms (max   2.50)  cpu  0.76 ms (max  1.50)\n"},
        LineCase{"no gpu sample",
                 {"2024-05-06 07:08:09", "Kiln WordPulse", 640, 480, 0.75, 30, -1.0, 0, 12.5, 20},
                 "2024-05-06 07:08:09  Kiln WordPulse      640x480   scale  75%   30.0 fps  "
                 "gpu  -1.00 ms (max   0.00)  cpu 12.50 ms (max 20.00)\n"},
        LineCase{"sixteen-character name",
                 {"2024-05-06 07:08:09", "ABCDEFGHIJKLMNOP", 7680, 4320, 0.5, 120, 0, 0, 0, 0},
                 "2024-05-06 07:08:09  ABCDEFGHIJKLMNOP   7680x4320  scale  50%  120.0 fps  "
                 "gpu   0.00 ms (max   0.00)  cpu  0.00 ms (max  0.00)\n"}),
    [](const ::testing::TestParamInfo<LineCase>& param) {
      std::string name = param.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(PerfLocalTime, HasTheLogTimeLayout) {
  EXPECT_TRUE(
      std::regex_match(localTimeText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}

TEST(PerfDisplayName, IsTheRegisteredNameCutToSixteenCharacters) {
  const ffgl::PluginRegistration shortName(nullptr, "KW27", "Kiln WordPulse", 2, 1, 1, 0, FF_EFFECT,
                                           "", "");
  EXPECT_EQ(ffgl::RegisteredDisplayName(), "Kiln WordPulse");
  // A full-length name fills the record without a terminator.
  const ffgl::PluginRegistration longName(nullptr, "KW27", "Kiln WordPulse Extended", 2, 1, 1, 0,
                                          FF_EFFECT, "", "");
  EXPECT_EQ(ffgl::RegisteredDisplayName(), "Kiln WordPulse E");
}

// ---- switching and writing, on an injected clock ----------------------------

// An instance at 64 frames per second whose render calls take 1/512 s of
// CPU and of GPU time (binary fractions keep the injected clock exact), with the family folders
// "a/" and "b/" in a temporary folder and "FX_PERF" as the test sets it.
class PerfLogRun : public ::testing::Test {
 protected:
  PerfLogRun() {
    folderA = dir.folder("a");
    folderB = dir.folder("b");
    folders = {folderA, folderB};
    gpu.gpuClockNs = [this] { return static_cast<uint64_t>(clock * 1e9); };
  }

  // One render call at the current time; the clock then moves to the next.
  void frame() {
    log.frameStart();
    clock += cpuSeconds;
    log.frameEnd(1920, 1080, 1.0);
    clock += frameSeconds - cpuSeconds;
  }
  void runFor(double seconds) {
    const double end = clock + seconds;
    while (clock < end) frame();
  }
  // Runs until `done` holds; the injected seconds it took, or -1 after `limit`.
  template <class Done>
  double runUntil(Done done, double limit) {
    const double start = clock;
    while (!done()) {
      if (clock - start > limit) return -1;
      frame();
    }
    return clock - start;
  }
  size_t linesIn(const std::string& folder) { return readLines(folder + "perf.log").size(); }

  TempDir dir;
  std::string folderA, folderB;
  std::vector<std::string> folders;
  bool forced = false;
  double clock = 100.0;
  double frameSeconds = 1.0 / 64;
  double cpuSeconds = 1.0 / 512;
  FakeQueries gpu;
  PerfSwitch perfSwitch{{[this] { return folders; }, [this] { return forced; }}};
  PerfLog log{{&perfSwitch, &gpu, [this] { return clock; }, [] { return "2024-05-06 07:08:09"; },
               "Kiln WordPulse"}};
};

TEST_F(PerfLogRun, BothSwitchesOffWritesNothingAndMakesNoQuery) {
  runFor(20);
  EXPECT_FALSE(log.enabled());
  EXPECT_EQ(gpu.created, 0);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(folderA + "perf.log"));
  EXPECT_FALSE(std::filesystem::exists(folderB + "perf.log"));
}

TEST_F(PerfLogRun, MarkerTurnsTheLogOnThenLinesEveryFiveSecondsUntilRemoved) {
  runFor(2.5);
  touch(folderB + "perf_on");
  const double onAfter = runUntil([&] { return log.enabled(); }, 10);
  ASSERT_GE(onAfter, 0);
  EXPECT_LE(onAfter, 3.0 + 1.0 / 64);
  EXPECT_EQ(log.folder(), folderB);
  EXPECT_EQ(gpu.created, 8);

  const double firstAfter = runUntil([&] { return linesIn(folderB) == 1; }, 10);
  EXPECT_DOUBLE_EQ(firstAfter, 5.0);
  runFor(10.0 - 1.0 / 128);
  EXPECT_EQ(linesIn(folderB), 3u);

  // The first window holds 321 frames (both ends), later ones 320.
  const std::vector<std::string> lines = readLines(folderB + "perf.log");
  EXPECT_EQ(lines[0],
            "2024-05-06 07:08:09  Kiln WordPulse     1920x1080  scale 100%   64.2 fps  "
            "gpu   1.95 ms (max   1.95)  cpu  1.95 ms (max  1.95)");
  EXPECT_NE(lines[1].find("scale 100%   64.0 fps  gpu   1.95 ms"), std::string::npos);

  std::filesystem::remove(folderB + "perf_on");
  const double offAfter = runUntil([&] { return !log.enabled(); }, 10);
  ASSERT_GE(offAfter, 0);
  EXPECT_LE(offAfter, 3.0 + 1.0 / 64);
  const size_t written = linesIn(folderB);
  runFor(15);
  EXPECT_EQ(linesIn(folderB), written);
  EXPECT_FALSE(std::filesystem::exists(folderA + "perf.log"));
}

TEST_F(PerfLogRun, FolderChoice) {
  struct Case {
    bool forced, markerA, markerB;
    int folder;  // 0 a, 1 b
  };
  for (const Case c : {Case{false, true, true, 0}, Case{false, false, true, 1},
                       Case{true, false, false, 0}, Case{true, false, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.forced << c.markerA << c.markerB);
    forced = c.forced;
    std::filesystem::remove(folderA + "perf_on");
    std::filesystem::remove(folderB + "perf_on");
    if (c.markerA) touch(folderA + "perf_on");
    if (c.markerB) touch(folderB + "perf_on");
    runFor(3.1);
    EXPECT_TRUE(log.enabled());
    EXPECT_EQ(log.folder(), c.folder == 0 ? folderA : folderB);
  }
}

TEST_F(PerfLogRun, ClockJumpsLookAgainAtOnce) {
  // Forward: the next look is long due. Back by more than 10 seconds: the
  // next look lies too far ahead to wait for.
  for (const double jump : {60.0, -50.0}) {
    SCOPED_TRACE(jump);
    std::filesystem::remove(folderA + "perf_on");
    runFor(3.1);
    ASSERT_FALSE(log.enabled());
    touch(folderA + "perf_on");
    clock += jump;
    frame();
    EXPECT_TRUE(log.enabled());
    std::filesystem::remove(folderA + "perf_on");
    clock += jump;
    frame();
    EXPECT_FALSE(log.enabled());
  }
}

TEST_F(PerfLogRun, ForcedWithoutFamilyFoldersWritesToTheCurrentDirectory) {
  TempDir cwd;
  testing::ScopedCwd inside(cwd.str());
  folders.clear();
  forced = true;
  runFor(5.5);
  EXPECT_EQ(log.folder(), "");
  EXPECT_EQ(linesIn(cwd.str() + "/"), 1u);
}

TEST_F(PerfLogRun, UnopenableLogLosesTheLineAndMeasuringGoesOn) {
  // A "folder" under a regular file cannot hold a file, even for root.
  touch(dir.str() + "/plain");
  folders = {dir.str() + "/plain/sub/", folderB};
  forced = true;
  frameSeconds = 1.0 / 8;  // slow frames in the lost window
  cpuSeconds = 1.0 / 16;
  runFor(5.01);  // up to and including the frame whose line is lost
  EXPECT_TRUE(log.enabled());
  EXPECT_EQ(log.folder(), folders[0]);

  // The window restarted after the lost line: the next line in a folder
  // that works knows nothing of the slow frames.
  frameSeconds = 1.0 / 64;
  cpuSeconds = 1.0 / 512;
  touch(folderB + "perf_on");
  ASSERT_GE(runUntil([&] { return linesIn(folderB) == 1; }, 10), 0);
  EXPECT_NE(readLines(folderB + "perf.log")[0].find("cpu  1.95 ms (max  1.95)"), std::string::npos);
}

// ---- GPU samples -------------------------------------------------------------

TEST_F(PerfLogRun, GpuResultsAreReadOnlyWhenAvailableWithFourPairsInFlight) {
  forced = true;
  gpu.ready = false;
  runFor(5.5);
  // Four begin/end pairs went out, then every frame skipped measuring.
  EXPECT_EQ(gpu.timestamps, 8);
  ASSERT_EQ(linesIn(folderA), 1u);
  EXPECT_NE(readLines(folderA + "perf.log")[0].find("gpu  -1.00 ms (max   0.00)"),
            std::string::npos);

  // Once the GPU has them the four pairs count, in the window they are read.
  gpu.ready = true;
  runFor(5.0);
  EXPECT_GT(gpu.timestamps, 8);
  ASSERT_EQ(linesIn(folderA), 2u);
  EXPECT_NE(readLines(folderA + "perf.log")[1].find("gpu   1.95 ms (max   1.95)"),
            std::string::npos);
}

TEST_F(PerfLogRun, MeasurementsWhoseEndIsNotAfterTheBeginAreDropped) {
  forced = true;
  gpu.gpuClockNs = [] { return uint64_t{1000}; };
  runFor(5.5);
  ASSERT_EQ(linesIn(folderA), 1u);
  EXPECT_NE(readLines(folderA + "perf.log")[0].find("gpu  -1.00 ms"), std::string::npos);
}

TEST_F(PerfLogRun, ReleaseDeletesTheQueriesAndTheNextFrameMakesNewOnes) {
  forced = true;
  runFor(1);
  ASSERT_EQ(gpu.live.size(), 8u);
  log.release();
  EXPECT_TRUE(gpu.live.empty());
  EXPECT_EQ(gpu.released, 8);
  log.release();  // nothing left to delete
  EXPECT_EQ(gpu.released, 8);

  gpu.calls.clear();
  frame();
  EXPECT_EQ(gpu.live.size(), 8u);
  // Fresh pairs: nothing pending, so the frame stamps pair 0 at once.
  const std::vector<std::string> expected = {"create 8", "stamp 9", "stamp 10"};
  EXPECT_EQ(gpu.calls, expected);
}

}  // namespace
}  // namespace kiln::diagnostics
