// Driver faults on demand for the pipeline's failure paths: while a GlFaults
// object lives, GLEW's entry points for framebuffer completeness and shader
// source go through wrappers that can refuse every framebuffer (so no render
// target can be made) or replace a chosen shader text with one that does not
// compile. Make it with the GL context current and GLEW initialised; the
// real entry points are put back on destruction.
#pragma once

#include <string>

namespace kiln::fields::testing {

class GlFaults {
 public:
  GlFaults();
  ~GlFaults();
  GlFaults(const GlFaults&) = delete;
  GlFaults& operator=(const GlFaults&) = delete;

  // Every framebuffer reports itself incomplete.
  void refuseFramebuffers(bool on);
  // Shader texts containing `marker` fail to compile; empty turns it off.
  void breakShadersContaining(const std::string& marker);
};

// Live GL objects of the current context (textures, framebuffers,
// renderbuffers, buffers, vertex arrays, programs, shaders), found by probing
// every name up to a little past the newest one.
int liveGlObjects();

}  // namespace kiln::fields::testing
