// Which step of the lyric a frame shows: the beat grid, the cue controls
// ("Restart", "Next_Line", "Previous_Line", "Hold", "Go_To_Line") and, for a
// timed lyric, the song clock. One per instance; pure CPU work, one call a
// frame.
#pragma once

#include <cstdint>

#include "wordpulse/lyric_pages.h"
#include "wordpulse/lyric_timing.h"

namespace kiln::wordpulse {

// How steps advance ("Timing").
enum class Timing {
  kBeat = 0,            // on the beat grid, from the step the last cue chose
  kSongTime = 1,        // each step at its time on the song clock
  kSongTimeOnBeat = 2,  // as kSongTime, each change waiting for the grid's next step boundary
};

// One frame's view of the controls and clocks.
struct CueFrame {
  // Presses since the last frame.
  int restart = 0;
  int nextLine = 0;
  int previousLine = 0;
  bool hold = false;
  int goToLine = 0;  // "Go_To_Line" rounded
  Timing timing = Timing::kBeat;
  float bars = 0.0f;          // the frame's bar clock
  float beatsPerWord = 2.0f;  // the parameter's usable value
  // The instance clock's step since the last frame, in seconds (the first
  // frame's is not counted).
  double deltaSeconds = 0.0;
  double offsetSeconds = 0.0;  // "Song_Offset" plus the file's offset
  double beatSeconds = 0.5;    // one beat at the tempo of the moment
};

struct CueView {
  int step = 0;  // the step shown; -1: none (a timed lyric before or after its times)
  // Beats into the punch cycle: the bar clock's beats, or in "Song Time"
  // the beats since the word appeared (a word's punch starts with it).
  float wordBeats = 0.0f;
  double songTime = 0.0;  // the song clock with the offsets
  bool timed = false;     // the step came from the song clock
};

class LyricCursor {
 public:
  // The step of this frame. A cue acts at once: the frame shows its target
  // (in a timed mode the song clock moves to that line's time; "Restart" to
  // 0 s); after it the beat grid's next boundary brings the next step, as
  // the grid never moves.
  CueView advance(const CueFrame& frame, const Lyric& lyric, const LyricTiming& timing);

  // The song clock with the offsets of the last frame, seconds.
  double songTime() const { return songClock_ + offset_; }

 private:
  bool started_ = false;
  int64_t anchorGrid_ = 0;  // on grid index anchorGrid_ the beat timing shows anchorStep_
  int anchorStep_ = 0;
  int64_t lastGrid_ = 0;
  int shown_ = 0;     // the step of the last frame (-1: none)
  int lastWord_ = 0;  // the last step shown (not -1): the line a cue moves from
  bool wasTimed_ = false;
  double songClock_ = 0.0;  // seconds, without the offsets
  double offset_ = 0.0;
  int lastGoTo_ = 0;
  float wordStartBars_ = 0.0f;
};

}  // namespace kiln::wordpulse
