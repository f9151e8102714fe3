// A lyrics file's bytes as a lyric: plain text as it stands, or timed lines
// of an LRC file (karaoke timing) with their tags taken out. Pure CPU work,
// no file access.
//
// LRC lines read as `[mm:ss.xx]text` (also `[mm:ss]`, `[mm:ss.x]`,
// `[mm:ss.xxx]` and `[h:mm:ss.xx]`); several time tags before one text
// repeat the line at each time; Enhanced LRC `<mm:ss.xx>` before a word
// gives that word its own time. `[offset:±ms]` shifts every time (a positive
// offset shows the words sooner); other `[key:value]` tags are metadata and
// their lines are left out. A tag that starts with a digit but is no valid
// time leaves its line untimed. A byte order mark and CR LF line ends are
// taken as they come.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiln::wordpulse {

struct TimedLine {
  // Seconds from the song's start, before the offset; negative: the line
  // has no time of its own (it follows the timed line before it).
  double time = -1.0;
  // One entry per word of the line (words as the lyric splits them), the
  // word's own time or a negative value.
  std::vector<double> wordTimes;
};

struct LyricFileText {
  std::string text;  // the lyric's lines, joined by line feeds
  bool timed = false;
  // Timed only: one entry per line of `text`, in time order.
  std::vector<TimedLine> lines;
  double offsetSeconds = 0.0;  // the file's [offset:] tag, to add to the song clock
};

// The lyric of a file. The bytes are an LRC file when `lrcByName` (the name
// ends in ".lrc") or when any line starts with a valid time tag; an LRC file
// without any time tag is an untimed lyric of its text lines. Any other text
// is the lyric as it stands, a byte order mark removed.
//
// In a timed file the lines are put in time order; a line without a time of
// its own goes with the timed line above it (before the first: with a line
// at 0 s), and a line that is blank and untimed is left out, blank lines
// being only the file's layout there (a timed empty line is a pause). When
// the last line is a pause, the text ends in a line feed so that it stays a
// step.
LyricFileText readLyricFile(std::string_view bytes, bool lrcByName);

// Whether a file name ends in ".lrc", in any case.
bool hasLrcName(std::string_view path);

// Seconds of one time tag's content (without the brackets): "mm:ss",
// "mm:ss.f" with 1 to 3 fraction digits, or "h:mm:ss" with the same
// fractions; seconds (and minutes after hours) 00 to 59. Negative when the
// text is none of these.
double parseTimeTag(std::string_view tag);

}  // namespace kiln::wordpulse
