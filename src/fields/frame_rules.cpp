/*
 * Turns viewport sizes, host times and settings into the numbers the passes run with. The free
 * functions keep no state, while FrameStep and BarClock each remember the last value and need one
 * advance() per frame.
 */
#include "fields/frame_rules.h"

#include <algorithm>
#include <cmath>

namespace kiln::fields {

int fieldHeightFor(int viewportWidth, int viewportHeight) {
  const double w = std::max(1, viewportWidth);
  const double h = std::max(1, viewportHeight);
  // Clamped as a double so that an extreme ratio cannot overflow the cast; 1920 x 1080 gives 270.
  const double height =
      std::clamp(std::round(kFieldWidth * h / w), 0.0, static_cast<double>(kMaximumFieldHeight));
  return std::max(kMinimumSide, static_cast<int>(height));
}

float renderScaleFor(int entry, int viewportWidth, int viewportHeight) {
  switch (entry) {
    case kScaleFull:
      return 1.0f;
    case kScale75:
      return 0.75f;
    case kScale50:
      return 0.5f;
    default:
      break;
  }
  const double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
  if (pixels > 1.0) {
    // The root spreads the pixel ratio over both sides: 7680 x 4320 has four times the budget and
    // gives 0.5.
    const double root = std::sqrt(kAutoPixelBudget / pixels);
    if (root < 0.92) return static_cast<float>(root);
  }
  return 1.0f;
}

Size internalSize(int viewportWidth, int viewportHeight, float scale) {
  auto side = [scale](int length) {
    return std::max(kMinimumSide,
                    static_cast<int>(std::round(static_cast<double>(length) * scale)));
  };
  return {side(viewportWidth), side(viewportHeight)};
}

Size stabiliserSize(int hardwareWidth, int hardwareHeight, float scale, Size internal) {
  Size s{std::max(1, hardwareWidth), std::max(1, hardwareHeight)};
  if (drawsScaled(scale)) {
    s.width = std::min(s.width, internal.width);
    s.height = std::min(s.height, internal.height);
  }
  return s;
}

float edgeEaseRate(float edgeSmooth, float dt) {
  // Written as a negation so that NaN also yields 1.
  if (!(edgeSmooth > 0.001f)) return 1.0f;
  // With 0.8, a 1/60 s step gives 0.28 and a 1/30 s step 0.48, so easing follows time rather than
  // frame count.
  return 1.0f - std::pow(0.9f * std::min(edgeSmooth, 1.0f), 60.0f * dt);
}

float trailDecay(float decay, float dt) {
  return std::pow(std::clamp(decay, 0.0f, 0.999f), 60.0f * dt);
}

float FrameStep::advance(double hostTime) {
  if (!hasLastTime_ || lastTime_ >= hostTime) {
    step_ = kDefault;
  } else {
    step_ = std::clamp(static_cast<float>(hostTime - lastTime_), kShortest, kLongest);
  }
  lastTime_ = hostTime;
  hasLastTime_ = true;
  return step_;
}

float BarClock::advance(float barPhase) {
  // A fall from 0.95 to 0.05 counts a bar; a small step back from 0.50 to 0.45 does not.
  if (barPhase < lastPhase_ - 0.5f) counter_ += 1.0f;
  lastPhase_ = barPhase;
  return counter_ + barPhase;
}

}  // namespace kiln::fields
