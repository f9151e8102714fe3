// Lyrics files taken apart and timed: the first byte chooses a name ending in
// ".lrc" and the logo state, the rest is the file. The times laid onto the
// lyric's steps never go back, and the song clock finds a step in range.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "wordpulse/lrc_reader.h"
#include "wordpulse/lyric_pages.h"
#include "wordpulse/lyric_timing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiln::wordpulse;
  kiln::fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.byte();
  const LogoState logo{(flags & 2) != 0, (flags & 4) != 0};
  const std::string bytes(in.rest());
  const LyricFileText file = readLyricFile(bytes, (flags & 1) != 0);
  if (file.timed) {
    size_t lines = 1;
    for (char c : file.text) lines += c == '\n';
    // One entry per line (an added final line feed ends a last pause line).
    if (file.lines.size() != lines && file.lines.size() + 1 != lines) __builtin_trap();
    for (const TimedLine& line : file.lines)
      if (!std::isfinite(line.time)) __builtin_trap();
  }
  if (!std::isfinite(file.offsetSeconds)) __builtin_trap();

  const Lyric lyric = buildLyric(&file.text, logo);
  const LyricTiming timing = timeLyric(lyric, file, logo);
  if (timing.timed() && timing.steps.size() != lyric.steps.size()) __builtin_trap();
  double previous = -1.0;
  for (int s = 0; s < static_cast<int>(timing.steps.size()); ++s) {
    const double t = stepSeconds(timing, s, 0.5);
    if (!std::isfinite(t) || t < previous) __builtin_trap();
    previous = t;
  }
  for (double at : {-1.0, 0.0, 1.5, 61.0, previous, previous + 0.5, 1e9}) {
    const int step = timedStepAt(timing, at, 0.5);
    if (step < -1 || step >= static_cast<int>(lyric.steps.size())) __builtin_trap();
  }
  return 0;
}
