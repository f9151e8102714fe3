// The lyric kept with the song, through the host: cue buttons pressed and
// held, and a timed lyrics file whose words appear on the frames a separate
// CPU expectation gives, at 24, 30 and 60 frames a second. Each frame is
// named by the one-word picture it equals exactly (pixel letters without
// punch over a transparent input).
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host_clock_fixture.h"
#include "scoped.h"

namespace kiln::wordpulse::testing {
namespace {

using host::Image;
using host::Instance;

// Word k has k + 1 letters, so each has its own picture.
const std::vector<std::string> kWords = {"A", "BB", "CCC", "DDDD", "EEEEE"};
constexpr int kNone = -1;     // the frame shows no word
constexpr int kUnknown = -2;  // the frame matches no picture

class GlCue : public HostClockTest {
 protected:
  void SetUp() override {
    HostClockTest::SetUp();
    ASSERT_TRUE(input.upload(Image(kWidth, kHeight)));  // transparent
    auto reference = make();
    ASSERT_TRUE(reference);
    configure(*reference);
    for (const std::string& text : kWords) pictures.push_back(picture(*reference, text));
    blank = picture(*reference, "");
    reference->close();
  }

  static void configure(Instance& instance) {
    for (const char* name : {"Font", "Inertia", "Edge_Smooth", "Punch"})
      ASSERT_TRUE(instance.setParameter(name, 0.0f)) << name;
    ASSERT_TRUE(instance.setParameter("Beats_Per_Word", 1.0f));
  }

  Image picture(Instance& instance, const std::string& text) {
    EXPECT_TRUE(instance.setParameterText("Text", text));
    EXPECT_TRUE(instance.setTime(0.1));
    EXPECT_TRUE(instance.process(&input));
    return instance.readOutput();
  }

  int wordShown(const Image& frame) const {
    if (maxDifference(frame, blank) <= 1) return kNone;
    for (size_t k = 0; k < pictures.size(); ++k)
      if (maxDifference(frame, pictures[k]) <= 1) return static_cast<int>(k);
    return kUnknown;
  }

  // One frame at `seconds` with the host's beat at `bpm` from 0 s.
  int frame(Instance& instance, double seconds, double bpm) {
    EXPECT_TRUE(instance.setTime(seconds));
    const double bars = seconds * bpm / 240.0;
    EXPECT_TRUE(
        instance.setBeatInfo(static_cast<float>(bpm), static_cast<float>(bars - std::floor(bars))));
    EXPECT_TRUE(instance.process(&input));
    return wordShown(instance.readOutput());
  }

  std::vector<Image> pictures;
  Image blank;
};

TEST_F(GlCue, AButtonHeldOverFramesActsOnceAndItsReleaseDoesNothing) {
  auto instance = make();
  ASSERT_TRUE(instance);
  configure(*instance);
  ASSERT_TRUE(instance->setParameterText("Text", "A BB\nCCC\nDDDD EEEEE"));
  ASSERT_TRUE(instance->setParameter("Beats_Per_Word", 8.0f));  // a word stays two bars at 60 bpm
  const double bpm = 60.0;
  std::vector<int> shown;
  const auto at = [&](double t) { shown.push_back(frame(*instance, t, bpm)); };
  at(0.0);
  at(0.5);
  ASSERT_TRUE(instance->setParameter("Next_Line", 1.0f));  // pressed and held
  for (double t : {1.0, 1.5, 2.0}) at(t);
  ASSERT_TRUE(instance->setParameter("Next_Line", 0.0f));  // released
  at(2.5);
  ASSERT_TRUE(instance->setParameter("Next_Line", 1.0f));  // a host that sends only presses
  at(3.0);
  ASSERT_TRUE(instance->setParameter("Next_Line", 1.0f));
  at(3.5);
  ASSERT_TRUE(instance->setParameter("Previous_Line", 1.0f));
  at(4.0);
  ASSERT_TRUE(instance->setParameter("Go_To_Line", 3.0f));
  at(4.5);
  // The grid goes on: 8 beats a word at 60 bpm, the next step at 8 s.
  at(7.9);
  at(8.1);
  // A value outside 0..127 is no line to go to.
  ASSERT_TRUE(instance->setParameter("Go_To_Line", 500.0f));
  at(8.5);
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 2, 2, 2, 2, 3, 0, 3, 3, 3, 4, 4}));
  instance->close();
}

TEST_F(GlCue, HoldKeepsTheWordOverABarAndRestartShowsTheFirst) {
  auto instance = make();
  ASSERT_TRUE(instance);
  configure(*instance);
  ASSERT_TRUE(instance->setParameterText("Text", "A BB CCC DDDD EEEEE"));
  const double bpm = 120.0;  // a word every 0.5 s
  std::vector<int> shown;
  for (int k = 0; k < 12; ++k) {
    const double t = 0.25 + 0.25 * k;
    ASSERT_TRUE(instance->setParameter("Hold", k >= 2 && k < 8 ? 1.0f : 0.0f));
    if (k == 10) {
      ASSERT_TRUE(instance->setParameter("Restart", 1.0f));
    }
    shown.push_back(frame(*instance, t, bpm));
  }
  // Held on BB from 0.75 s to 2.0 s (four boundaries pass); released at
  // 2.25 s, BB stays until the boundary at 2.5 s brings CCC; Restart at
  // 2.75 s: A, and BB at the boundary of 3.0 s.
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 1}));
  instance->close();
}

// The song's words (and their times, seconds): what the file says, written
// out by hand for the expectation.
const char* const kSong =
    "[ti:Cue test]\n"
    "[00:00.70]A BB\n"
    "[00:01.90]CCC\n"
    "[00:02.45]<00:02.45>DDDD <00:03.10>EEEEE\n";
const double kTimes[] = {0.70, 1.30, 1.90, 2.45, 3.10};  // BB shares A's line up to CCC

// The word due at `t` seconds with beat steps of `step` seconds: the last
// whose time has come, none before the first or one step after the last.
int dueAt(double t, double step) {
  int due = kNone;
  for (int k = 0; k < 5; ++k)
    if (t >= kTimes[k] - 1e-9) due = k;
  if (due == 4 && t >= kTimes[4] + step - 1e-9) due = kNone;
  return due;
}

TEST_F(GlCue, TimedWordsComeOnTheirFramesAtEveryFrameRate) {
  kiln::testing::TempDir dir;
  ASSERT_FALSE(dir.str().empty());
  const std::string path = dir / "song.lrc";
  std::ofstream(path) << kSong;
  // 107 bpm: no beat boundary falls within a few hundredths of a frame.
  const double bpm = 107.0;
  const double beat = 60.0 / bpm;

  for (const double fps : {24.0, 30.0, 60.0}) {
    for (const int mode : {1, 2}) {
      SCOPED_TRACE(std::to_string(fps) + " fps, Timing " + std::to_string(mode));
      auto instance = make();
      ASSERT_TRUE(instance);
      configure(*instance);
      ASSERT_TRUE(instance->setParameterText("Lyrics_File", path));
      ASSERT_TRUE(instance->setParameter("Timing", static_cast<float>(mode)));
      // The expectation of every frame; frames are rendered around each
      // change and at each beat boundary (the song clock follows the host's
      // time across the frames between).
      const int last = static_cast<int>(3.9 * fps);
      std::vector<int> want;
      std::vector<bool> boundary;
      int onBeat = kNone;
      long lastGrid = -1;
      for (int k = 0; k <= last; ++k) {
        const double t = k / fps;
        const long grid = static_cast<long>(std::floor(t / beat));
        boundary.push_back(grid != lastGrid);
        if (grid != lastGrid) onBeat = dueAt(t, beat);
        lastGrid = grid;
        want.push_back(mode == 1 ? dueAt(t, beat) : onBeat);
      }
      std::vector<int> shown(want.size(), kUnknown);
      for (int k = 0; k <= last; ++k) {
        const bool near = boundary[k] || (k > 0 && want[k] != want[k - 1]) ||
                          (k < last && want[k] != want[k + 1]);
        if (near) {
          shown[k] = frame(*instance, k / fps, bpm);
        } else {
          want[k] = kUnknown;
        }
      }
      // Each word's first frame, and every frame rendered.
      std::map<int, int> firstShown, firstWanted;
      for (int k = last; k >= 0; --k) {
        firstShown[shown[k]] = k;
        firstWanted[want[k]] = k;
      }
      EXPECT_EQ(firstShown, firstWanted);
      EXPECT_EQ(shown, want);
      instance->close();
    }
  }
}

TEST_F(GlCue, RestartSetsTheSongClockBackAndTheDisplayShowsIt) {
  kiln::testing::TempDir dir;
  const std::string path = dir / "song.lrc";
  std::ofstream(path) << kSong;
  auto instance = make();
  ASSERT_TRUE(instance);
  configure(*instance);
  ASSERT_TRUE(instance->setParameterText("Lyrics_File", path));
  ASSERT_TRUE(instance->setParameter("Timing", 1.0f));
  const uint32_t timing = static_cast<uint32_t>(info("Timing").index);
  const double bpm = 120.0;
  EXPECT_EQ(frame(*instance, 10.0, bpm), kNone);  // the song clock starts here, at 0
  EXPECT_EQ(frame(*instance, 10.8, bpm), 0);
  EXPECT_EQ(instance->parameterDisplay(timing), std::optional<std::string>("0:00.80"));
  EXPECT_EQ(frame(*instance, 12.0, bpm), 2);
  ASSERT_TRUE(instance->setParameter("Restart", 1.0f));
  EXPECT_EQ(frame(*instance, 12.1, bpm), kNone);
  EXPECT_EQ(instance->parameterDisplay(timing), std::optional<std::string>("0:00.00"));
  ASSERT_TRUE(instance->setParameter("Restart", 0.0f));
  EXPECT_EQ(frame(*instance, 12.8, bpm), 0);  // 0.7 s after the press
  // Song_Offset moves the clock: +1.2 s shows CCC's time.
  ASSERT_TRUE(instance->setParameter("Song_Offset", 1.2f));
  EXPECT_EQ(frame(*instance, 12.9, bpm), 2);
  // Back to "Beat": the timing display is the value's again.
  ASSERT_TRUE(instance->setParameter("Timing", 0.0f));
  frame(*instance, 13.0, bpm);
  EXPECT_EQ(instance->parameterDisplay(timing), std::optional<std::string>("0.000000"));
  instance->close();
}

TEST_F(GlCue, AFileThatCannotBeUsedKeepsTheLyricOnScreenAndSaysWhy) {
  kiln::testing::TempDir dir;
  const std::string good = dir / "good.txt";
  std::ofstream(good) << "CCC";
  const std::string latin1 = dir / "latin1.txt";
  std::ofstream(latin1) << "caf\xE9";
  struct Case {
    std::string path;
    std::string says;
  };
  const std::vector<Case> cases = {
      {dir / "missing.lrc", "cannot be read"},
      {latin1, "is not UTF-8 text"},
      {dir.str(), "cannot be read"},  // a folder
  };
  auto instance = make();
  ASSERT_TRUE(instance);
  configure(*instance);
  ASSERT_TRUE(instance->setParameterText("Text", "A"));
  host::Plugin::takeLog();
  EXPECT_EQ(frame(*instance, 0.1, 120.0), 0);
  ASSERT_TRUE(instance->setParameterText("Lyrics_File", good));
  EXPECT_EQ(frame(*instance, 0.2, 120.0), 2);  // the file instead of "Text"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(instance->setParameterText("Lyrics_File", c.path));
    EXPECT_EQ(frame(*instance, 0.3, 120.0), 2);  // the file's lyric stays
    const std::vector<std::string> log = host::Plugin::takeLog();
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_NE(log[0].find("the lyrics file " + c.path + " " + c.says), std::string::npos) << log[0];
  }
  ASSERT_TRUE(instance->setParameterText("Lyrics_File", ""));
  EXPECT_EQ(frame(*instance, 0.4, 120.0), 0);  // no file: "Text" again
  instance->close();
}

}  // namespace
}  // namespace kiln::wordpulse::testing
