/*
 * Builds, checks and tears down the paired GL targets that the debris simulation reads and writes.
 * create() begins with release(), makes both members and only then clears them, so a failure on
 * the way leaves no half-built set. release() also resets the shared index, so after create()
 * member 0 is the latest and member 1 the next to be written.
 */
#include "debris/debris_targets.h"

#include "gpu/pass_support.h"

namespace kiln::debris {

namespace {

// A framebuffer drawing to the four state textures at once; 0 when GL
// cannot complete it.
GLuint makeStateFramebuffer(const ffglex::FFGLFBO (&states)[kStateTextureCount]) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  if (framebuffer == 0) return 0;
  ffglex::ScopedFBOBinding bind(framebuffer);
  GLenum buffers[kStateTextureCount];
  for (int k = 0; k < kStateTextureCount; ++k) {
    buffers[k] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(k);
    glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[k], GL_TEXTURE_2D, states[k].GetTextureID(), 0);
  }
  // The draw-buffer list is stored in the framebuffer object, so setting it once here serves later
  // draws; a new framebuffer would otherwise write colour attachment 0 alone.
  glDrawBuffers(kStateTextureCount, buffers);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &framebuffer);
    return 0;
  }
  return framebuffer;
}

}  // namespace

bool DebrisTargets::exist() const {
  for (int m = 0; m < 2; ++m) {
    if (!atlases_[m].IsValid() || stateFramebuffers_[m] == 0) return false;
    for (const ffglex::FFGLFBO& state : states_[m])
      if (!state.IsValid()) return false;
  }
  return true;
}

bool DebrisTargets::create() {
  release();
  for (int m = 0; m < 2; ++m) {
    for (ffglex::FFGLFBO& state : states_[m]) {
      if (!state.Create(kPieceCount, 1, GL_RGBA32F)) {
        release();
        return false;
      }
    }
    stateFramebuffers_[m] = makeStateFramebuffer(states_[m]);
    if (stateFramebuffers_[m] == 0 || !atlases_[m].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8)) {
      release();
      return false;
    }
  }
  for (int m = 0; m < 2; ++m) {
    for (const ffglex::FFGLFBO& state : states_[m]) gpu::clearTarget(state);
    gpu::clearTarget(atlases_[m]);
  }
  return true;
}

void DebrisTargets::release() {
  for (int m = 0; m < 2; ++m) {
    for (ffglex::FFGLFBO& state : states_[m]) state.Release();
    atlases_[m].Release();
    if (stateFramebuffers_[m] != 0) glDeleteFramebuffers(1, &stateFramebuffers_[m]);
    // A zero name tells exist() that the framebuffer is gone and keeps a repeated release() from
    // deleting it again.
    stateFramebuffers_[m] = 0;
  }
  index_ = 0;
}

}  // namespace kiln::debris
