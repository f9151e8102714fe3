// The body spring: one damped spring for the whole subject, driven by the
// change of the body's mean velocity, whose displacement the main wrapper
// shifts the effect by. Two passes a frame: tile sums of the edge-weighted
// body velocity over the field grid, then the spring step on a 2 x 1 state
// pair (texel 0: displacement, spring velocity; texel 1: mean velocity,
// acceleration), all on the GPU.
#pragma once

#include "fields/frame_rules.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

// Tile of the partial sums for a grid of the given height: 16 texels wide
// and tall enough that the sums target is at most 64 rows, so neither pass
// loops more than a few thousand times per fragment.
Size bodySumTile(int gridHeight);

class BodySpring {
 public:
  bool compile();
  // (Re)makes the sums target for the grid and the state pair, clears the
  // state and restarts the warm-up. False on any failure.
  bool makeTargets(int gridWidth, int gridHeight);
  bool targetsExist() const;

  // One step from the latest mask and physics fields with this frame's step.
  void run(GLuint maskField, GLuint physField, float dt, float inertia,
           const ffglex::FFGLScreenQuad& quad);

  // The latest state (2 x 1, RGBA32F); the main pass reads texel 0.
  const ffglex::FFGLFBO& latest() const { return state_.latest(); }
  const WarmUp& warmUp() const { return warm_; }

  void release();

 private:
  ffglex::FFGLShader sumsProgram_;
  ffglex::FFGLShader springProgram_;
  ffglex::FFGLFBO sums_;
  gpu::PingPong state_;
  Size tile_;
  WarmUp warm_;
};

}  // namespace kiln::fields
