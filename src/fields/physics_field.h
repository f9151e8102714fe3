// Body physics on the field grid: two runs of the physics program (spring
// velocity, then body velocity and spring displacement) over the velocity
// and physField pairs, which share one index. The per-texel displacement is
// what debris and the shared GLSL helpers read; the main wrapper's shift
// comes from the body spring instead.
#pragma once

#include "fields/frame_rules.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

class PhysicsField {
 public:
  bool compilePhysics();

  // (Re)makes both pairs for a width x height grid, clears them to 0 and
  // restarts the warm-up. False on any failure.
  bool makeTargets(int width, int height);
  bool targetsExist() const;

  // Both physics runs from the latest mask field, with this frame's step.
  void run(GLuint maskField, float dt, float inertia, const ffglex::FFGLScreenQuad& quad);

  const ffglex::FFGLFBO& latest() const { return phys.latest(); }
  const ffglex::FFGLFBO& latestVelocity() const { return velocity.latest(); }
  const WarmUp& warmUp() const { return warm; }

  void release();

 private:
  void runStage(int stage, const ffglex::FFGLFBO& target, GLuint maskField, float dt,
                float inertiaAmount, const ffglex::FFGLScreenQuad& quad);

  ffglex::FFGLShader physicsProgram;
  gpu::PingPong velocity;  // spring velocity and the signal it was computed from
  gpu::PingPong phys;      // body velocity and spring displacement
  WarmUp warm;
};

}  // namespace kiln::fields
