#include "wordpulse/lyric_timing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "wordpulse/lyric_pages.h"

namespace kiln::wordpulse {

namespace {

// A time less than this ahead of the clock counts as come, so that a time on
// a frame's own instant is not missed by a rounding of the clock.
constexpr double kEarly = 1e-4;

// The word times of one line of the file for the words the lyric keeps:
// without a logo a word that is nothing but "{LOGO}" tokens goes.
std::vector<double> keptWordTimes(std::string_view line, const std::vector<double>& times,
                                  bool hasLogo) {
  std::vector<double> kept;
  size_t index = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (isStepSeparator(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !isStepSeparator(static_cast<unsigned char>(line[end]))) ++end;
    std::string word(line.substr(i, end - i));
    if (!hasLogo) eraseLogoTokens(word);
    if (!word.empty()) kept.push_back(index < times.size() ? times[index] : -1.0);
    ++index;
    i = end;
  }
  return kept;
}

}  // namespace

LyricTiming timeLyric(const Lyric& lyric, const LyricFileText& file, const LogoState& logo) {
  LyricTiming timing;
  if (!file.timed || lyric.steps.empty()) return timing;

  std::vector<std::vector<double>> wordTimes;
  size_t start = 0;
  for (size_t l = 0; l < file.lines.size(); ++l) {
    size_t end = file.text.find('\n', start);
    if (end == std::string::npos) end = file.text.size();
    wordTimes.push_back(keptWordTimes(std::string_view(file.text).substr(start, end - start),
                                      file.lines[l].wordTimes, logo.hasLogo));
    start = std::min(end + 1, file.text.size());
  }

  // The steps that carry a time of their own.
  const size_t count = lyric.steps.size();
  std::vector<double> pin(count, -1.0);
  for (size_t s = 0; s < count; ++s) {
    const LyricStep& step = lyric.steps[s];
    if (step.line >= file.lines.size()) continue;
    const bool newLine = s == 0 || lyric.steps[s - 1].line != step.line;
    const bool newWord = newLine || lyric.steps[s - 1].word != step.word;
    const std::vector<double>& words = wordTimes[step.line];
    if (newWord && step.kind != StepKind::kPause && step.word < words.size())
      pin[s] = words[step.word];
    if (newLine && pin[s] < 0.0) pin[s] = file.lines[step.line].time;
  }

  std::vector<size_t> pins;
  for (size_t s = 0; s < count; ++s) {
    if (pin[s] < 0.0) continue;
    if (!pins.empty()) pin[s] = std::max(pin[s], pin[pins.back()]);
    pins.push_back(s);
  }
  if (pins.empty()) return timing;

  timing.steps.resize(count);
  timing.offsetSeconds = file.offsetSeconds;
  // Before the first time (only where the lyric's first line has none):
  // shared out from 0 s.
  for (size_t k = 0; k < pins.front(); ++k)
    timing.steps[k].seconds = pin[pins.front()] * static_cast<double>(k) / pins.front();
  for (size_t p = 0; p < pins.size(); ++p) {
    const size_t a = pins[p];
    const double ta = pin[a];
    timing.steps[a].seconds = ta;
    if (p + 1 == pins.size()) {
      for (size_t k = a + 1; k < count; ++k) timing.steps[k] = {ta, static_cast<int>(k - a)};
      break;
    }
    const size_t b = pins[p + 1];
    const double tb = pin[b];
    for (size_t k = a + 1; k < b; ++k)
      timing.steps[k].seconds = ta + (tb - ta) * static_cast<double>(k - a) / (b - a);
  }
  return timing;
}

double stepSeconds(const LyricTiming& timing, int step, double beatStepSeconds) {
  if (step < 0 || step >= static_cast<int>(timing.steps.size())) return 0.0;
  const StepTime& t = timing.steps[step];
  return t.seconds + t.beatSteps * beatStepSeconds;
}

int timedStepAt(const LyricTiming& timing, double songTime, double beatStepSeconds) {
  const int count = static_cast<int>(timing.steps.size());
  if (count == 0) return -1;
  const double now = songTime + kEarly;
  // Times never go back, so the last step whose time has come is found by
  // halving.
  int lo = 0, hi = count;  // the answer is lo - 1
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (stepSeconds(timing, mid, beatStepSeconds) <= now) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const int step = lo - 1;
  if (step == count - 1 && now >= stepSeconds(timing, step, beatStepSeconds) + beatStepSeconds)
    return -1;
  return step;
}

}  // namespace kiln::wordpulse
