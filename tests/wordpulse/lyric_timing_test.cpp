// Times of a timed lyric laid onto its steps, and the step the song clock
// shows.
#include "wordpulse/lyric_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wordpulse/lrc_reader.h"
#include "wordpulse/lyric_pages.h"

namespace kiln::wordpulse {
namespace {

struct Timed {
  LyricFileText file;
  Lyric lyric;
  LyricTiming timing;
};

Timed timed(const std::string& lrc, LogoState logo = {}) {
  Timed t;
  t.file = readLyricFile(lrc, true);
  t.lyric = buildLyric(&t.file.text, logo);
  t.timing = timeLyric(t.lyric, t.file, logo);
  return t;
}

std::vector<double> times(const Timed& t, double beat) {
  std::vector<double> out;
  for (int s = 0; s < static_cast<int>(t.lyric.steps.size()); ++s)
    out.push_back(stepSeconds(t.timing, s, beat));
  return out;
}

TEST(LyricTiming, LinesSpreadTheirWordsWordTimesPinThemAndTheLastLineGoesByTheBeat) {
  const Timed t = timed(
      "[00:02.00]one two three\n[00:08.00]four\n[00:10.00]<00:10.00>five <00:11.00>six seven");
  ASSERT_TRUE(t.timing.timed());
  EXPECT_EQ(times(t, 0.5), (std::vector<double>{2, 4, 6, 8, 10, 11, 11.5}));
  EXPECT_EQ(times(t, 1.0).back(), 12.0);  // the tempo of the moment

  struct Case {
    double at;
    int step;
  };
  const Case cases[] = {{0.0, -1},  {1.99, -1}, {2.0, 0},   {1.99995, 0}, {5.99, 1},
                        {6.0, 2},   {10.99, 4}, {11.0, 5},  {11.49, 5},   {11.5, 6},
                        {11.99, 6}, {12.0, -1}, {100.0, -1}};
  for (const Case& c : cases) EXPECT_EQ(timedStepAt(t.timing, c.at, 0.5), c.step) << c.at;
}

TEST(LyricTiming, UntimedFilesLyricsAndLinesOutOfOrder) {
  const LyricFileText plain = readLyricFile("one two", false);
  const Lyric lyric = buildLyric(&plain.text, {});
  EXPECT_FALSE(timeLyric(lyric, plain, {}).timed());
  EXPECT_EQ(timedStepAt(LyricTiming(), 3.0, 0.5), -1);

  // A time before the one above never takes the lyric back.
  const Timed back = timed("[00:05.00]a b\n[00:09.00]<00:03.00>c d");
  EXPECT_EQ(times(back, 0.5), (std::vector<double>{5, 5, 5, 5.5}));
  // Untimed lines share the time up to the next timed line with the one
  // above them; a pause is a step with its own time.
  const Timed shared = timed("[00:01.00]a\nb c\n[00:04.00]\n[00:05.00]d");
  EXPECT_EQ(times(shared, 0.5), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(LyricTiming, LogoTokensAndLongWordsKeepTheWordTimesInPlace) {
  const std::string lrc = "[00:01.00]<00:01.00>a <00:02.00>{LOGO} <00:03.00>b\n[00:07.00]c";
  const Timed without = timed(lrc);
  EXPECT_EQ(times(without, 0.5), (std::vector<double>{1, 3, 7}));
  const Timed with = timed(lrc, LogoState{true, true});
  EXPECT_EQ(times(with, 0.5), (std::vector<double>{1, 2, 3, 7}));

  // A word of 70 letters goes in pieces of 11: seven pieces share its time
  // up to the next line's.
  const Timed pieces = timed("[00:00.00]" + std::string(70, 'x') + "\n[00:07.00]y");
  const std::vector<double> got = times(pieces, 0.5);
  ASSERT_EQ(got.size(), 8u);
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(got[k], k) << k;
}

}  // namespace
}  // namespace kiln::wordpulse
