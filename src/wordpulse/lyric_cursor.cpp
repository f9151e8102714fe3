#include "wordpulse/lyric_cursor.h"

#include <algorithm>
#include <cmath>

namespace kiln::wordpulse {

namespace {

// Presses counted per frame are few; more than this many of one kind in one
// frame act as this many.
constexpr int kMaxPresses = 64;

int lineCount(const Lyric& lyric) { return static_cast<int>(lyric.lineFirst.size()); }

}  // namespace

CueView LyricCursor::advance(const CueFrame& f, const Lyric& lyric, const LyricTiming& timing) {
  const int count = static_cast<int>(lyric.steps.size());
  const int lines = lineCount(lyric);
  const int64_t grid = beatGridIndex(f.bars, f.beatsPerWord);
  const bool timed = f.timing != Timing::kBeat && timing.timed();
  const double beatStep = std::isfinite(f.beatSeconds) && f.beatSeconds > 0.0
                              ? f.beatSeconds * beatsPerStep(f.beatsPerWord)
                              : 0.5 * beatsPerStep(f.beatsPerWord);
  offset_ = std::isfinite(f.offsetSeconds) ? f.offsetSeconds : 0.0;

  const bool first = !started_;
  if (first) {
    started_ = true;
    songClock_ = 0.0;
    lastGrid_ = grid;
  } else if (!f.hold && std::isfinite(f.deltaSeconds) && f.deltaSeconds > 0.0) {
    songClock_ += f.deltaSeconds;
  }
  if (count > 0) {
    lastWord_ = std::clamp(lastWord_, 0, count - 1);
    if (shown_ >= count) shown_ = lastWord_;
  }

  // The cues, in a fixed order; each moves from the target of the one before.
  int target = -1;
  bool lineCue = false;
  if (f.restart > 0) {
    songClock_ = 0.0;
    target = 0;
  }
  if (lines > 0) {
    const int from = target >= 0 ? target : lastWord_;
    int line = lineOfStep(lyric, from);
    bool moved = false;
    for (int i = 0; i < std::min(f.nextLine, kMaxPresses); ++i, moved = true)
      line = (line + 1) % lines;
    for (int i = 0; i < std::min(f.previousLine, kMaxPresses); ++i, moved = true)
      line = (line + lines - 1) % lines;
    if (f.goToLine != lastGoTo_ && f.goToLine >= 1) {
      line = std::min(f.goToLine, lines) - 1;
      moved = true;
    }
    if (moved) target = lyric.lineFirst[line];
    lineCue = moved;
  }
  lastGoTo_ = f.goToLine;
  if (count == 0) target = -1;
  lineCue = lineCue && target >= 0;

  int step = 0;
  if (!timed) {
    // The beat grid: a cue, "Hold" or a change from the song clock set which
    // step stands on this grid index; the grid goes on from there.
    if (target >= 0) {
      anchorGrid_ = grid;
      anchorStep_ = target;
    } else if (f.hold || wasTimed_) {
      anchorGrid_ = grid;
      anchorStep_ = shown_ >= 0 ? shown_ : lastWord_;
    }
    step =
        count > 0 ? wrapStep(static_cast<int64_t>(anchorStep_) + (grid - anchorGrid_), count) : 0;
  } else {
    // The song clock: a line cue moves it to the line's time, "Restart" to 0.
    if (lineCue) songClock_ = stepSeconds(timing, target, beatStep) - offset_;
    const bool boundary = grid != lastGrid_ && !f.hold;
    if (lineCue) {
      step = target;
    } else if (f.timing == Timing::kSongTimeOnBeat && !first && f.restart == 0 && !boundary) {
      step = shown_;  // a change waits for the grid's next step boundary
    } else {
      step = timedStepAt(timing, songClock_ + offset_, beatStep);
    }
  }

  CueView view;
  view.step = step;
  view.timed = timed;
  view.songTime = songClock_ + offset_;
  if (timed && f.timing == Timing::kSongTime) {
    if (step != shown_ || first) wordStartBars_ = f.bars;
    view.wordBeats = 4.0f * (f.bars - wordStartBars_);
  } else {
    view.wordBeats = 4.0f * f.bars;
  }
  shown_ = step;
  if (step >= 0) lastWord_ = step;
  lastGrid_ = grid;
  wasTimed_ = timed;
  return view;
}

}  // namespace kiln::wordpulse
