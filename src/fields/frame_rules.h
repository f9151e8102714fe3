// The small per-frame rules of the frame pipeline, free of GL: the field
// grid, the render scale and internal size, the stabiliser size, the easing
// and decay rates, warm-up counting, the frame step and the bar clock.
#pragma once

namespace kiln::fields {

// Every field lives on a grid this many texels wide.
inline constexpr int kFieldWidth = 480;
// Neither the field grid nor the internal picture is ever smaller than this.
inline constexpr int kMinimumSide = 16;
// Nor is the field grid ever taller than this: a very tall, narrow viewport
// gets cells taller than wide instead of a grid too large to allocate.
inline constexpr int kMaximumFieldHeight = 4 * kFieldWidth;
// "Auto" render scale keeps the internal picture at most 3840 x 2160 pixels.
inline constexpr double kAutoPixelBudget = 3840.0 * 2160.0;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

// Height of the field grid for the instance's viewport: the grid keeps the
// picture's aspect at kFieldWidth texels wide, within kMinimumSide ...
// kMaximumFieldHeight texels high.
int fieldHeightFor(int viewportWidth, int viewportHeight);

// "Render_Scale" entries.
enum RenderScaleEntry { kScaleAuto = 0, kScaleFull = 1, kScale75 = 2, kScale50 = 3 };

// Render scale for the rounded "Render_Scale" entry: 1 "Full", 2 "75%", 3
// "50%", anything else "Auto" (capped at kAutoPixelBudget, used only when
// it saves more than 8 % per side).
float renderScaleFor(int entry, int viewportWidth, int viewportHeight);

// Size of the main pass at scale s.
Size internalSize(int viewportWidth, int viewportHeight, float scale);

// Whether a picture of the render scale s draws into a scaled target and blits.
inline bool drawsScaled(float scale) { return scale < 0.999f; }

// Size of the stabilised input: the input's allocated size, capped at the
// internal size when the picture is scaled down.
Size stabiliserSize(int hardwareWidth, int hardwareHeight, float scale, Size internal);

// Least per-frame blend towards the new value for "Edge_Smooth" e over a
// step of dt seconds: 1 - (0.9 e)^(60 dt), or 1 when e is (nearly) 0.
float edgeEaseRate(float edgeSmooth, float dt);

// Per-frame fade of a trail for "Motion_Decay": clamp(d, 0, 0.999)^(60 dt).
float trailDecay(float decay, float dt);

// Warm-up of a pass that blends with its own history: after every (re)start
// the first two runs ignore the history.
class WarmUp {
 public:
  void restart() { remaining_ = 2; }
  // The `warm` uniform of the next run: true once the warm-up has run out.
  bool warm() const { return remaining_ == 0; }
  // Counts one run of the pass.
  void ran() {
    if (remaining_ > 0) --remaining_;
  }
  int runsLeft() const { return remaining_; }

 private:
  int remaining_ = 2;
};

// The simulation time step, from the host's clock: 1/60 s for the first
// frame and whenever the host time does not move forward, otherwise the
// elapsed time clamped to 1/240 ... 1/15 s.
class FrameStep {
 public:
  static constexpr float kDefault = 1.0f / 60.0f;
  static constexpr float kShortest = 1.0f / 240.0f;
  static constexpr float kLongest = 1.0f / 15.0f;

  // Takes this frame's host time; returns and keeps the new step.
  float advance(double hostTime);
  // Forgets the last host time (the next step is kDefault); the step itself stays.
  void forgetHostTime() { hasLastTime_ = false; }
  // The step of the last frame; kDefault before the first.
  float last() const { return step_; }

 private:
  float step_ = kDefault;
  double lastTime_ = -1.0;
  bool hasLastTime_ = false;
};

// Bars elapsed on the host's beat: counts a bar each time the bar phase
// falls back by more than half a bar.
class BarClock {
 public:
  // Takes this frame's bar phase; returns the counter plus the phase.
  float advance(float barPhase);
  float bars() const { return counter_; }

 private:
  float counter_ = 0.0f;
  float lastPhase_ = 0.0f;
};

}  // namespace kiln::fields
