// The step a frame shows: the beat grid moved by cues, Hold, and the song
// clock of a timed lyric.
#include "wordpulse/lyric_cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wordpulse/lrc_reader.h"
#include "wordpulse/lyric_pages.h"

namespace kiln::wordpulse {
namespace {

// Line 0: twenty words (two pages: steps 0-15 and 16-19); line 1: two
// words (20, 21); line 2: empty, a pause (22); line 3: four words (23-26).
std::string cueLyric() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "w" + std::to_string(i) + " ";
  return text + "\nd e\n\nf g h i";
}

// One step of the grid a bar (four beats a word).
CueFrame beatFrame(float bars) {
  CueFrame f;
  f.bars = bars;
  f.beatsPerWord = 4.0f;
  return f;
}

TEST(LyricCursor, CuesMoveBetweenLinesAndTheGridGoesOnFromThere) {
  const std::string text = cueLyric();
  const Lyric lyric = buildLyric(&text, {});
  ASSERT_EQ(lyric.steps.size(), 27u);
  ASSERT_EQ(lyric.lineFirst, (std::vector<int>{0, 20, 22, 23}));
  ASSERT_EQ(pageOfStep(lyric, 16), 1);

  struct Case {
    const char* what;
    int before;  // the step on screen (no cue yet: the bar clock's)
    int restart, next, previous, goTo;
    int want;  // this frame
  };
  const Case cases[] = {
      {"next from a line's first step", 0, 0, 1, 0, 0, 20},
      {"next from the first page's last step", 15, 0, 1, 0, 0, 20},
      {"next from the second page of a line", 17, 0, 1, 0, 0, 20},
      {"next from a line's last step", 21, 0, 1, 0, 0, 22},
      {"next onto the pause line's successor", 22, 0, 1, 0, 0, 23},
      {"next after the last line: the first", 26, 0, 1, 0, 0, 0},
      {"two presses in one frame", 0, 0, 2, 0, 0, 22},
      {"previous from a line's middle: the line before", 21, 0, 0, 1, 0, 0},
      {"previous from the second page", 17, 0, 0, 1, 0, 23},
      {"previous before the first: the last", 3, 0, 0, 1, 0, 23},
      {"restart", 25, 1, 0, 0, 0, 0},
      {"restart then next", 25, 1, 1, 0, 0, 20},
      {"go to line 2", 5, 0, 0, 0, 2, 20},
      {"go to line 3, the pause", 5, 0, 0, 0, 3, 22},
      {"go to past the last line: the last", 5, 0, 0, 0, 99, 23},
      {"go to 0 does nothing", 5, 0, 0, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LyricCursor cursor;
    // The bar clock brings step `before`, in the middle of its grid step.
    const float bars = c.before + 0.5f;
    ASSERT_EQ(cursor.advance(beatFrame(bars), lyric, {}).step, c.before);
    CueFrame f = beatFrame(bars + 0.1f);
    f.restart = c.restart;
    f.nextLine = c.next;
    f.previousLine = c.previous;
    f.goToLine = c.goTo;
    EXPECT_EQ(cursor.advance(f, lyric, {}).step, c.want);
    // The grid never moves: the next step comes at the next boundary, not
    // a step's length after the press.
    CueFrame later = beatFrame(bars + 0.45f);
    later.goToLine = c.goTo;
    EXPECT_EQ(cursor.advance(later, lyric, {}).step, c.want);
    later.bars = bars + 0.55f;
    EXPECT_EQ(cursor.advance(later, lyric, {}).step, (c.want + 1) % 27);
  }
}

TEST(LyricCursor, GoToActsOnAChangeOfItsWholeNumberOnly) {
  const std::string text = cueLyric();
  const Lyric lyric = buildLyric(&text, {});
  LyricCursor cursor;
  CueFrame f = beatFrame(0.5f);
  f.goToLine = 4;
  EXPECT_EQ(cursor.advance(f, lyric, {}).step, 23);
  f.bars = 1.5f;  // held at 4: the grid goes on
  EXPECT_EQ(cursor.advance(f, lyric, {}).step, 24);
  f.goToLine = 0;
  f.bars = 1.6f;
  EXPECT_EQ(cursor.advance(f, lyric, {}).step, 24);
  f.goToLine = 4;  // back to 4: a change again
  f.bars = 1.7f;
  EXPECT_EQ(cursor.advance(f, lyric, {}).step, 23);
}

TEST(LyricCursor, HoldKeepsTheWordAcrossABarAndTheNextComesAtTheNextBoundary) {
  const std::string text = "a b c d e f g h";
  const Lyric lyric = buildLyric(&text, {});
  LyricCursor cursor;
  CueFrame f;
  f.beatsPerWord = 1.0f;  // four steps a bar
  std::vector<int> shown;
  // Frames every 0.1 bar; Hold from 0.3 to 1.6 bars.
  for (int k = 0; k <= 20; ++k) {
    f.bars = 0.1f * k + 0.05f;
    f.hold = k >= 3 && k < 16;
    shown.push_back(cursor.advance(f, lyric, {}).step);
  }
  // Steps: 0.05 (0) 0.15 (0) 0.25 (1) held from 0.35 at 1 until 1.55;
  // released at 1.65 (grid 6, held on grid 6): still 1; grid 7 at 1.75: 2.
  const std::vector<int> want = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3};
  EXPECT_EQ(shown, want);
}

TEST(LyricCursor, SongTimeShowsEachWordAtItsTimeAndOnBeatWaitsForTheGrid) {
  const LyricFileText file = readLyricFile("[00:01.10]a b\n[00:02.30]c", true);
  const Lyric lyric = buildLyric(&file.text, {});
  const LyricTiming timing = timeLyric(lyric, file, {});
  ASSERT_TRUE(timing.timed());  // a 1.1, b 1.7, c 2.3 (and gone at 2.8)

  for (Timing mode : {Timing::kSongTime, Timing::kSongTimeOnBeat}) {
    SCOPED_TRACE(static_cast<int>(mode));
    LyricCursor cursor;
    CueFrame f;
    f.timing = mode;
    f.beatsPerWord = 1.0f;  // 120 bpm: a step every 0.5 s
    std::vector<int> shown;
    for (int k = 0; k <= 32; ++k) {
      const double t = 0.1 * k;
      f.deltaSeconds = 0.1;
      f.bars = static_cast<float>(t * 0.5);
      shown.push_back(cursor.advance(f, lyric, timing).step);
    }
    std::vector<int> want(33, -1);
    for (int k = 0; k <= 32; ++k) {
      // The step due at t, or in on-beat mode at the last boundary (0.5 s grid).
      double t = 0.1 * k;
      if (mode == Timing::kSongTimeOnBeat) t = std::floor(t / 0.5 + 1e-9) * 0.5;
      want[k] = t < 1.1 - 1e-9   ? -1
                : t < 1.7 - 1e-9 ? 0
                : t < 2.3 - 1e-9 ? 1
                : t < 2.8 - 1e-9 ? 2
                                 : -1;
    }
    EXPECT_EQ(shown, want);
  }
}

TEST(LyricCursor, TimedCuesMoveTheSongClockAndRestartAndHoldActOnIt) {
  const LyricFileText file = readLyricFile("[00:10.00]a b\n[00:20.00]c\n[00:30.00]d", true);
  const Lyric lyric = buildLyric(&file.text, {});
  const LyricTiming timing = timeLyric(lyric, file, {});
  LyricCursor cursor;
  CueFrame f;
  f.timing = Timing::kSongTime;
  f.deltaSeconds = 0.5;
  EXPECT_EQ(cursor.advance(f, lyric, timing).step, -1);  // 0 s
  f.nextLine = 1;  // from step 0 (nothing shown yet): line 2, at 20 s
  CueView v = cursor.advance(f, lyric, timing);
  EXPECT_EQ(v.step, 2);
  EXPECT_DOUBLE_EQ(v.songTime, 20.0);
  f.nextLine = 0;
  f.hold = true;  // the clock stops
  EXPECT_DOUBLE_EQ(cursor.advance(f, lyric, timing).songTime, 20.0);
  f.hold = false;
  EXPECT_DOUBLE_EQ(cursor.advance(f, lyric, timing).songTime, 20.5);
  f.previousLine = 1;
  v = cursor.advance(f, lyric, timing);
  EXPECT_EQ(v.step, 0);
  EXPECT_DOUBLE_EQ(v.songTime, 10.0);
  f.previousLine = 0;
  f.restart = 1;
  v = cursor.advance(f, lyric, timing);
  EXPECT_EQ(v.step, -1);
  EXPECT_DOUBLE_EQ(v.songTime, 0.0);
  // Offsets add to the clock.
  f.restart = 0;
  f.offsetSeconds = 9.6;
  v = cursor.advance(f, lyric, timing);
  EXPECT_EQ(v.step, 0);
  EXPECT_NEAR(v.songTime, 10.1, 1e-9);
  // Back to "Beat": the word on screen stays and the grid goes on from it.
  f.timing = Timing::kBeat;
  f.bars = 3.1f;
  EXPECT_EQ(cursor.advance(f, lyric, timing).step, 0);
}

}  // namespace
}  // namespace kiln::wordpulse
