#include "framework/fx_base.h"

// The body spring's state as the tool shows it: displacement, spring
// velocity, mean velocity, acceleration.
bool bodySpringState(const FXBase& fx, float state[8]) {
  const ffglex::FFGLFBO& t = fx.bodySpringPass().latest();
  if (!t.IsValid()) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.GetGLID());
  glReadPixels(0, 0, 2, 1, GL_RGBA, GL_FLOAT, state);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return true;
}
