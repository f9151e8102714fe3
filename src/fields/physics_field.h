// Body physics on the field grid: one draw of the physics program writes the
// spring velocity and the body velocity with the spring displacement into
// the velocity and physField pairs at once (two colour attachments); the
// pairs share one index. The per-texel displacement is what debris and the
// shared GLSL helpers read; the main wrapper's shift comes from the body
// spring instead.
#pragma once

#include "fields/frame_rules.h"
#include "fields/pass_support.h"

namespace kiln::fields {

class PhysicsField {
 public:
  bool compilePhysics();

  // (Re)makes both pairs for a width x height grid with the framebuffers
  // that draw to a velocity member and a physField member at once, clears
  // them to 0 and restarts the warm-up. False on any failure (everything
  // released).
  bool makeTargets(int width, int height);
  bool targetsExist() const;

  // One physics step from the latest mask field, with this frame's step.
  void run(GLuint maskField, float dt, float inertia, const ffglex::FFGLScreenQuad& quad);

  const ffglex::FFGLFBO& latest() const { return phys.latest(); }
  const ffglex::FFGLFBO& latestVelocity() const { return velocity.latest(); }
  const WarmUp& warmUp() const { return warm; }

  void release();

 private:
  // The framebuffer of the members to be written next.
  GLuint nextOutputs() const;
  void releaseTargets();

  ffglex::FFGLShader physicsProgram;
  PingPong velocity;  // spring velocity and the signal it was computed from
  PingPong phys;      // body velocity and spring displacement
  // Member m's framebuffer: velocity member m on colour attachment 0,
  // physField member m on attachment 1.
  GLuint outputs[2] = {0, 0};
  WarmUp warm;
};

}  // namespace kiln::fields
