// Body physics on the field grid: two runs of the physics program (spring
// velocity, then body velocity and spring displacement) over the velocity
// and physField pairs, which share one index, and the optional inertia
// low-pass of the displacement into inertiaField.
#pragma once

#include "fields/frame_rules.h"
#include "fields/pass_support.h"

namespace kiln::fields {

class PhysicsField {
 public:
  bool compilePhysics();
  bool compileInertia();

  // (Re)makes both pairs (and the inertiaField target when asked) for a
  // width x height grid, clears the pairs to 0 and restarts the warm-up.
  // False on any failure.
  bool makeTargets(int width, int height, bool withInertia);
  bool targetsExist(bool withInertia) const;

  // Both physics runs from the latest mask field, with this frame's step.
  void run(GLuint maskField, float dt, float inertia, const ffglex::FFGLScreenQuad& quad);
  // The inertia low-pass of the latest displacement; aspYX is the host
  // viewport's height over width. False when there is no inertiaField target.
  bool runInertia(float aspYX, const ffglex::FFGLScreenQuad& quad);

  const ffglex::FFGLFBO& latest() const { return phys.latest(); }
  const ffglex::FFGLFBO& latestVelocity() const { return velocity.latest(); }
  const ffglex::FFGLFBO& inertiaField() const { return inertia; }
  const WarmUp& warmUp() const { return warm; }

  void release();

 private:
  void runStage(int stage, const ffglex::FFGLFBO& target, GLuint maskField, float dt,
                float inertiaAmount, const ffglex::FFGLScreenQuad& quad);

  ffglex::FFGLShader physicsProgram;
  ffglex::FFGLShader inertiaProgram;
  PingPong velocity;  // spring velocity and the signal it was computed from
  PingPong phys;      // body velocity and spring displacement
  ffglex::FFGLFBO inertia;
  WarmUp warm;
};

}  // namespace kiln::fields
