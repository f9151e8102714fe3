// Lyrics files taken apart: plain text as it stands, LRC lines with their
// times in time order, word times, offsets, metadata and damaged tags.
#include "wordpulse/lrc_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln::wordpulse {
namespace {

// A number before the colon may pass 59 when it leads the tag, so 123:00.10 is 123 * 60 + 0.1 =
// 7380.1 s, but minutes after an hour may not (1:60:00). Seconds need two digits below 60, and a
// point must be followed by one to three digits.
TEST(LrcReader, TimeTagForms) {
  struct Case {
    const char* tag;
    double seconds;  // negative: refused
  };
  const Case cases[] = {
      {"00:12.00", 12.0},      {"01:02", 62.0},       {"01:02.5", 62.5}, {"01:02.345", 62.345},
      {"1:01:02.25", 3662.25}, {"123:00.10", 7380.1}, {"00:60.00", -1},  {"00:5.00", -1},
      {"00:05.", -1},          {"00:05.1234", -1},    {"123456:00", -1}, {":00", -1},
      {"1:60:00", -1},         {"00:05x", -1},        {"", -1},
  };
  for (const Case& c : cases) {
    // Just the sign marks a refusal here, so the exact negative value is left open.
    if (c.seconds < 0) {
      EXPECT_LT(parseTimeTag(c.tag), 0.0) << c.tag;
    } else {
      EXPECT_NEAR(parseTimeTag(c.tag), c.seconds, 1e-9) << c.tag;
    }
  }
}

// One expected line of a timed file. A time of -1 means the line has none of its own; an untimed
// line that comes first has 0 instead.
struct Line {
  double time;
  // One entry for each word, -1 where the word has no time. Empty for a pause or an end mark,
  // which have no words.
  std::vector<double> words;
};

// The cases fill this by position, so the field order matters; offset stands last so that files
// without one can leave it out.
struct FileCase {
  const char* what;
  std::string bytes;
  // Passed on as the reader's second argument. Without times in the file it decides whether
  // [ar:...] is dropped as metadata or kept as text; time tags count even when it is false.
  bool lrcName;
  std::string text;
  bool timed;
  std::vector<Line> lines;  // timed files only
  // In seconds, while the tag is in milliseconds: +500 gives 0.5. It is reported apart and not
  // added to the line times, which stay at 1.0.
  double offset = 0.0;
};

TEST(LrcReader, FilesAsLyrics) {
  // A repeated line shifts its word times by the distance between its tags: a word at 1.5 in a
  // line at 1.0 comes at 11.5 in the copy at 11.0. The end mark's text closes with two line
  // breaks, since a single last one would add no step when the lyric is built.
  const FileCase cases[] = {
      {"plain text stays as it is",
       "Hello [world] <3\r\nline two\n",
       false,
       "Hello [world] <3\r\nline two\n",
       false,
       {}},
      {"a byte order mark goes", "\xEF\xBB\xBFone two", false, "one two", false, {}},
      {"LRC by name without times: text lines, no metadata",
       "[ar:Someone]\nHello\n\nWorld",
       true,
       "Hello\n\nWorld",
       false,
       {}},
      {"timed lines",
       "[00:12.00]Hello world\n[00:15.50]Next line",
       false,
       "Hello world\nNext line",
       true,
       {{12.0, {-1, -1}}, {15.5, {-1, -1}}}},
      {"every tag form",
       "[01:02]a\n[01:02.5]b\n[01:03.345]c\n[1:01:02.25]d",
       false,
       "a\nb\nc\nd",
       true,
       {{62, {-1}}, {62.5, {-1}}, {63.345, {-1}}, {3662.25, {-1}}}},
      {"repeated times repeat the line, in time order",
       "[00:10.00][00:30.00]chorus\n[00:20.00]verse",
       false,
       "chorus\nverse\nchorus",
       true,
       {{10, {-1}}, {20, {-1}}, {30, {-1}}}},
      {"word times",
       "[00:01.00]<00:01.00>one <00:01.50>two three",
       false,
       "one two three",
       true,
       {{1.0, {1.0, 1.5, -1}}}},
      {"word times move with a repeat",
       "[00:01.00][00:11.00]<00:01.00>one <00:01.50>two",
       false,
       "one two\none two",
       true,
       {{1.0, {1.0, 1.5}}, {11.0, {11.0, 11.5}}}},
      {"offset and metadata",
       "[ar:Someone]\n[ti:Song]\n[length:03:20]\n[offset:+500]\n[00:01.00]a",
       false,
       "a",
       true,
       {{1.0, {-1}}},
       0.5},
      {"negative offset", "[offset:-250]\n[00:01.00]a", false, "a", true, {{1.0, {-1}}}, -0.25},
      {"a damaged time makes its line untimed",
       "[00:01.00]a\n[00:99.00]bad\n[00:1x.00]worse\n[00:03.00]c",
       false,
       "a\nbad\nworse\nc",
       true,
       {{1.0, {-1}}, {-1, {-1}}, {-1, {-1}}, {3.0, {-1}}}},
      {"a damaged word time too (the line, untimed and first, is at 0 s)",
       "[00:01.00]<00:01.00>a <00:61.00>b",
       false,
       "a b",
       true,
       {{0.0, {-1, -1}}}},
      {"CR LF and a byte order mark",
       "\xEF\xBB\xBF[00:01.00]a\r\n[00:02.00]b\r\n",
       false,
       "a\nb",
       true,
       {{1.0, {-1}}, {2.0, {-1}}}},
      {"blank untimed lines go, a timed empty line is a pause",
       "[00:01.00]a\n\n[00:05.00]\n   \n[00:06.00]b",
       false,
       "a\n\nb",
       true,
       {{1.0, {-1}}, {5.0, {}}, {6.0, {-1}}}},
      {"an end mark stays a step",
       "[00:01.00]a\n[00:09.00]",
       false,
       "a\n\n",
       true,
       {{1.0, {-1}}, {9.0, {}}}},
      {"untimed lines go with the timed line above",
       "Title\n[00:03.00]a\nb c\n[00:05.00]d",
       false,
       "Title\na\nb c\nd",
       true,
       {{0.0, {-1}}, {3.0, {-1}}, {-1, {-1, -1}}, {5.0, {-1}}}},
      {"text in brackets is text",
       "[00:01.00][Chorus] la <3 la",
       false,
       "[Chorus] la <3 la",
       true,
       {{1.0, {-1, -1, -1, -1}}}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const LyricFileText got = readLyricFile(c.bytes, c.lrcName);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.timed, c.timed);
    EXPECT_DOUBLE_EQ(got.offsetSeconds, c.offset);
    // Text and offset are checked for plain files too; only the line table must be empty.
    if (!c.timed) {
      EXPECT_TRUE(got.lines.empty());
      continue;
    }
    // The loop indexes both lists by i, so unequal sizes have to end the test here.
    ASSERT_EQ(got.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // Unlike the tag test, this pins the untimed mark to -1 itself.
      EXPECT_NEAR(got.lines[i].time, c.lines[i].time, 1e-9) << "line " << i;
      ASSERT_EQ(got.lines[i].wordTimes.size(), c.lines[i].words.size()) << "line " << i;
      for (size_t w = 0; w < c.lines[i].words.size(); ++w)
        EXPECT_NEAR(got.lines[i].wordTimes[w], c.lines[i].words[w], 1e-9) << i << "/" << w;
    }
  }
}

// The ending counts in either case and needs its dot, so a bare "lrc" is no match.
TEST(LrcReader, LrcNames) {
  EXPECT_TRUE(hasLrcName("song.lrc"));
  EXPECT_TRUE(hasLrcName("C:\\Songs\\SONG.LRC"));
  EXPECT_FALSE(hasLrcName("song.txt"));
  EXPECT_FALSE(hasLrcName("lrc"));
}

}  // namespace
}  // namespace kiln::wordpulse
