/*
 * Measures frames and appends a line of averages once a window is over. frameStart() polls the
 * switch when due, collects finished GPU pairs and stamps the start; frameEnd() stamps the end,
 * adds the CPU time and may write the line. Four timestamp pairs are used in rotation, and a pair
 * stays pending from frameEnd() until its results are read, so GPU times may count towards a later
 * window than their frame.
 */
#include "diagnostics/perf_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "diagnostics/format_text.h"
#include "platform/platform.h"

namespace kiln::diagnostics {

std::string formatPerfLine(const PerfLine& l) {
  return formatText(
      "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms "
      "(max %5.2f)\n",
      l.time.c_str(), l.name.c_str(), l.width, l.height, 100.0 * l.scale, l.fps, l.gpuMs,
      l.gpuMaxMs, l.cpuMs, l.cpuMaxMs);
}

std::string localTimeText() {
  const std::time_t now = static_cast<std::time_t>(platform::wallClockNanos() / 1000000000);
  std::tm local{};
  // This placeholder remains when the local time cannot be had.
  char text[64] = "0000-00-00 00:00:00";
  if (platform::localTime(now, local))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

PerfLog::PerfLog(std::string displayName)
    : PerfLog(Sources{&perfSwitch(), &glTimerQueries(),
                      [] { return static_cast<double>(platform::monotonicNanos()) * 1e-9; },
                      localTimeText, std::move(displayName)}) {}

PerfLog::PerfLog(Sources sources) : sources_(std::move(sources)) {}

// Leaves pending pairs alone: their queries are still in flight and will be collected into the new
// window.
void PerfLog::resetWindow(double now) {
  nextWrite_ = now + kWindow;
  windowStart_ = now;
  frames_ = 0;
  cpuTotalMs_ = cpuMaxMs_ = 0.0;
  gpuSamples_ = 0;
  gpuTotalMs_ = gpuMaxMs_ = 0.0;
}

void PerfLog::frameStart() {
  const double now = sources_.monotonicSeconds();
  // A next look far ahead means the clock went back: look now, as the
  // switch itself does, rather than wait out the jump.
  if (now >= nextCheck_ || nextCheck_ > now + PerfSwitch::kClockJump) {
    nextCheck_ = now + PerfSwitch::kCheckInterval;
    PerfSwitchState state = sources_.perfSwitch->poll(now);
    folder_ = std::move(state.folder);
    if (!state.on) {
      enabled_ = false;
      return;
    }
    if (!enabled_) {
      // Switching on starts a fresh window, so time spent switched off does not lower the frame
      // rate.
      resetWindow(now);
      enabled_ = true;
    }
  }
  if (!enabled_) return;

  frameStart_ = now;
  if (!created_) {
    sources_.queries->create(ids_.data(), static_cast<int>(ids_.size()));
    created_ = true;
    pending_.fill(false);
    slot_ = 0;
  }
  // Collecting comes before the slot test so that a pair which has just finished can be reused in
  // this frame.
  collectGpuSamples();
  // With the slot still in flight the frame gets no GPU sample; frameEnd() makes the same test and
  // skips the end stamp too. A frame that never reaches frameEnd() leaves the slot free, and the
  // next start stamp overwrites its own.
  if (!pending_[slot_]) sources_.queries->timestamp(ids_[2 * slot_]);
}

void PerfLog::collectGpuSamples() {
  TimerQueries& q = *sources_.queries;
  for (int p = 0; p < kPairs; ++p) {
    if (!pending_[p] || !q.available(ids_[2 * p + 1])) continue;
    const uint64_t begin = q.result(ids_[2 * p]);
    const uint64_t end = q.result(ids_[2 * p + 1]);
    pending_[p] = false;
    // Drops pairs without a positive length; the unsigned subtraction below would turn a reversed
    // pair into a huge time.
    if (begin >= end) continue;
    const double ms = static_cast<double>(end - begin) / 1e6;
    gpuTotalMs_ += ms;
    gpuMaxMs_ = std::max(gpuMaxMs_, ms);
    ++gpuSamples_;
  }
}

void PerfLog::frameEnd(int width, int height, double scale) {
  if (!enabled_) return;
  if (created_ && !pending_[slot_]) {
    sources_.queries->timestamp(ids_[2 * slot_ + 1]);
    pending_[slot_] = true;
    slot_ = (slot_ + 1) % kPairs;
  }
  const double now = sources_.monotonicSeconds();
  const double cpuMs = (now - frameStart_) * 1000.0;
  ++frames_;
  cpuTotalMs_ += cpuMs;
  cpuMaxMs_ = std::max(cpuMaxMs_, cpuMs);
  // Tested only at a frame's end, so a window can run past 5 seconds; the rate uses the real
  // length.
  if (now >= nextWrite_) {
    writeLine(now, width, height, scale);
    resetWindow(now);
  }
}

void PerfLog::writeLine(double now, int width, int height, double scale) {
  PerfLine line;
  line.time = sources_.timeText ? sources_.timeText() : std::string();
  line.name = sources_.displayName;
  line.width = width;
  line.height = height;
  line.scale = scale;
  // 300 frames in 5.0 s give 60 fps; the floor of 0.001 s prevents a division by zero.
  line.fps = frames_ / std::max(now - windowStart_, 0.001);
  line.gpuMs = gpuSamples_ > 0 ? gpuTotalMs_ / gpuSamples_ : -1.0;
  line.gpuMaxMs = gpuMaxMs_;
  line.cpuMs = cpuTotalMs_ / std::max(frames_, 1);
  line.cpuMaxMs = cpuMaxMs_;
  const std::string text = formatPerfLine(line);
  // A file that cannot be opened loses this line; measuring goes on.
  std::FILE* file = platform::openFile(folder_ + "perf.log", "ab");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Unread GPU samples are discarded with their queries, while the window's sums carry on.
void PerfLog::release() {
  if (created_) sources_.queries->release(ids_.data(), static_cast<int>(ids_.size()));
  created_ = false;
  pending_.fill(false);
  slot_ = 0;
}

}  // namespace kiln::diagnostics
