// The body spring: one damped spring for the whole subject, driven by the
// change of the body's mean velocity, whose displacement the main wrapper
// shifts the effect by. Three passes a frame: sums of the edge-weighted
// body velocity over small tiles of the field grid, sums of those over
// larger tiles, then the spring step on a 2 x 1 state pair (texel 0:
// displacement, spring velocity; texel 1: mean velocity, acceleration), all
// on the GPU.
#pragma once

#include "fields/frame_rules.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

// How the grid is summed. The first sums are over 2 x 2 texels, so that
// their target is large enough to be drawn by many threads (a software
// rasteriser gives each thread whole blocks of the target; a target of
// one block is drawn by one); the second over tiles 16 texels wide and
// tall enough that at most 16 rows are left, which the spring step adds
// up. Every loop stays at a few hundred iterations per fragment.
struct BodySumLayout {
  Size tile;       // of the grid, per first sum
  Size sums;       // the first sums' target
  Size mergeTile;  // of the first sums, per second sum
  Size merged;     // the second sums' target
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
  ffglex::FFGLShader mergeProgram_;
  ffglex::FFGLShader springProgram_;
  ffglex::FFGLFBO sums_;
  ffglex::FFGLFBO merged_;
  gpu::PingPong state_;
  BodySumLayout layout_;
  WarmUp warm_;
};

}  // namespace kiln::fields
