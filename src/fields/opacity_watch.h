// Whether the input has been fully opaque for a while, judged on the mask
// the frame computes anyway. Every quarter second of frame time, at the end
// of a frame, the coverage channel of the mask pass's target is copied into a
// pixel-pack buffer with a fence behind it; a later frame reads the copy once
// the fence has passed, so no frame waits for it. A copy in which every texel
// is covered (0.98 or more) counts as opaque.
#pragma once

#include <optional>

#include "ffgl/ffglex.h"

namespace kiln::fields {

class OpacityWatch {
 public:
  // Once per frame after the field passes: `coverage` is the mask pass's
  // target (coverage in red), `dt` the frame's step in seconds.
  void look(const ffglex::FFGLFBO& coverage, float dt);
  // Forgets what it has seen (another mask source, a new grid); a copy in
  // flight is thrown away.
  void forget();
  // Seconds of frame time the input has been seen opaque without a break,
  // measured between the first and the latest copy that showed it (0 when
  // the latest copy did not).
  double opaqueFor() const;

  // The buffer and fence; made lazily on the render thread.
  void release();

 private:
  static constexpr double kInterval = 0.25;
  static constexpr int kCoveredByte = 250;  // 0.98 of 255

  bool ask(const ffglex::FFGLFBO& coverage);
  void take();
  // Bytes of a row of a width-texel copy (rows packed at 4-byte alignment).
  static GLsizeiptr rowBytes(int width) { return (width + 3) / 4 * 4; }

  GLuint buffer_ = 0;
  GLsync fence_ = nullptr;
  int width_ = 0, height_ = 0;
  double clock_ = 0.0;             // frame time since the watch started
  std::optional<double> lastAsk_;  // clock_ when the latest copy was made
  std::optional<double> opaqueSince_;
  double opaqueUntil_ = 0.0;
};

}  // namespace kiln::fields
