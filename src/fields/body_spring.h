// The body spring: one damped spring for the whole subject, driven by the
// change of the body's mean velocity, whose displacement the main wrapper
// shifts the effect by. Two passes a frame: sums of the edge-weighted
// body velocity down parts of the field grid's columns, then the spring
// step on a 2 x 1 state pair (texel 0: displacement, spring velocity;
// texel 1: mean velocity, acceleration), all on the GPU.
#pragma once

#include "fields/frame_rules.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

// How the grid is summed: each texel of a one-row target adds up one of
// `parts` runs of `rows` texels down one column, so that the target spans
// many 64 x 64 blocks (a software rasteriser gives each thread whole
// blocks; a target of one block is drawn by one thread); the spring step
// adds up that row. Every loop stays at a few hundred iterations per
// fragment.
struct BodySumLayout {
  int parts = 1;  // texels per grid column
  int rows = 1;   // grid rows per texel
  Size sums;      // the sums' target
};
BodySumLayout bodySumLayout(int gridWidth, int gridHeight);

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
  BodySumLayout layout_;
  WarmUp warm_;
};

}  // namespace kiln::fields
