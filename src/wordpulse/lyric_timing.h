// When each step of a timed lyric shows: the times of an LRC file laid onto
// the steps the lyric was split into. Pure CPU work, redone only when the
// lyric changes.
#pragma once

#include <vector>

#include "wordpulse/lrc_reader.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

struct Lyric;  // lyric_pages.h

// A step shows from `seconds` plus `beatSteps` beat steps at the tempo of the
// moment (only the steps after the last time of the file count in beat
// steps).
struct StepTime {
  double seconds = 0.0;
  int beatSteps = 0;
};

struct LyricTiming {
  std::vector<StepTime> steps;  // one per step of the lyric; empty: untimed
  double offsetSeconds = 0.0;   // the file's offset tag

  bool timed() const { return !steps.empty(); }
};

// A step whose word (its first piece) has a word time shows from that time;
// the first step of a line with a time from the line's time. The steps in
// between share the time from one such step to the next evenly; the steps
// after the last one follow it at one beat step each. Times never go back
// from step to step. Untimed when the file is, or when the lyric has no step.
LyricTiming timeLyric(const Lyric& lyric, const LyricFileText& file, const LogoState& logo);

// When `step` shows, with beat steps of `stepSeconds`.
double stepSeconds(const LyricTiming& timing, int step, double beatStepSeconds);

// The step showing at `songTime` (seconds, the offsets added): the last one
// whose time has come (a time less than 0.1 ms away counts as come); -1
// before the first, and one beat step after the last has shown.
int timedStepAt(const LyricTiming& timing, double songTime, double beatStepSeconds);

}  // namespace kiln::wordpulse
