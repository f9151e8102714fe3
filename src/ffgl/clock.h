// The instance clock that feeds `time`, `deltaTime` and `frame`.
#pragma once

#include <cstdint>

namespace ffglqs {

struct InstanceClock {
  int64_t startNanos = 0;  // wall clock at construction
  float time = 0.0f;
  float deltaTime = 0.0f;
  float lastTime = 0.0f;
  int32_t frame = 0;

  // One frame step. With the host-time clock the time follows the host's
  // seconds (wrapped at 4096, steps clamped to 0 … 0.25); otherwise it is the
  // wall-clock time since construction.
  void Update(bool useHostTime, double hostTime, int64_t nowNanos);
};

// Process-wide switch, read once on the first frame of any instance: true when
// the environment variable "FX_DEMO_CLOCK" exists (an empty value counts).
bool HostTimeClockEnabled();

// Process-wide switch of an offline render (kiln-host sets it): true when the
// environment variable "FX_OFFLINE" exists. Changes that are otherwise
// prepared off the render thread (text, files, pictures) are then made in the
// frame that asks for them, so that every frame is exact.
bool OfflineRenderEnabled();

}  // namespace ffglqs
