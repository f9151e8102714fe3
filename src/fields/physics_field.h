// Body physics on the field grid: a small pass makes what the optical-flow
// window reads (the signal's gradient and change per texel, RGBA32F) and
// what the neighbour ring reads (the soft mask with the latest body
// velocity beside it, so that one filtered read gives both), then
// one draw of the physics program writes the spring velocity and the body
// velocity with the spring displacement into the velocity and physField
// pairs at once (two colour attachments); the pairs share one index. The
// per-texel displacement is what debris and the shared GLSL helpers read;
// the main wrapper's shift comes from the body spring instead.
#pragma once

#include "fields/frame_rules.h"
#include "gpu/pass_support.h"

namespace kiln::fields {

class PhysicsField {
 public:
  bool compilePhysics();

  // (Re)makes both pairs and the flow inputs for a width x height grid with
  // the framebuffers that draw to a velocity member and a physField member
  // at once, clears the pairs to 0 and restarts the warm-up. False on any
  // failure (everything released). The pairs are RGBA16F like every field; tests ask for
  // RGBA32F to see the arithmetic before it is rounded to half floats.
  bool makeTargets(int width, int height, GLenum pairFormat = GL_RGBA16F);
  bool targetsExist() const;

  // One physics step from the latest mask field, with this frame's step:
  // the flow inputs, then both pairs.
  void run(GLuint maskField, float dt, float inertia, const ffglex::FFGLScreenQuad& quad);

  const ffglex::FFGLFBO& latest() const { return phys_.latest(); }
  const ffglex::FFGLFBO& latestVelocity() const { return velocity_.latest(); }
  const WarmUp& warmUp() const { return warm_; }

  void release();

 private:
  // The framebuffer of the members to be written next.
  GLuint nextOutputs() const;
  void releaseTargets();

  void runFlowInputs(GLuint maskField, float dt, const ffglex::FFGLScreenQuad& quad);

  ffglex::FFGLShader flowProgram_;
  ffglex::FFGLShader physicsProgram_;
  ffglex::FFGLFBO flow_;    // rg signal gradient, b its change per second
  ffglex::FFGLFBO ring_;    // r this frame's soft mask, gb the latest body velocity
  GLuint flowOutputs_ = 0;  // flow_ on colour attachment 0, ring_ on 1
  gpu::PingPong velocity_;  // spring velocity and the signal it was computed from
  gpu::PingPong phys_;      // body velocity and spring displacement
  // Member m's framebuffer: velocity member m on colour attachment 0,
  // physField member m on attachment 1.
  GLuint outputs_[2] = {0, 0};
  WarmUp warm_;
};

}  // namespace kiln::fields
