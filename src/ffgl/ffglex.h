// Small GL helpers of the SDK layer: scoped bindings, the screen quad, the
// render target (a framebuffer with one colour texture) and the restore of
// the host's default GL state at the plugin boundary.
#pragma once

#include "ffgl/gl.h"

namespace ffglex {

// Binds a texture on the active unit; binds 0 again at scope end.
class ScopedTextureBinding {
 public:
  ScopedTextureBinding(GLenum target, GLuint texture);
  ~ScopedTextureBinding();
  ScopedTextureBinding(const ScopedTextureBinding&) = delete;
  ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

 private:
  GLenum target_;
};

// Binds a framebuffer for drawing and reading; puts the previous draw and
// read bindings back at scope end.
class ScopedFBOBinding {
 public:
  explicit ScopedFBOBinding(GLuint framebuffer);
  ~ScopedFBOBinding();
  ScopedFBOBinding(const ScopedFBOBinding&) = delete;
  ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

 private:
  GLint previousDraw_ = 0;
  GLint previousRead_ = 0;
};

// Full-viewport quad: attribute 0 position (clip space), attribute 1 UV 0..1.
// Move-only. Its GL objects are deleted by Release only; the destructor
// reports a quad destroyed before it (see handle_check.h).
class FFGLScreenQuad {
 public:
  FFGLScreenQuad() = default;
  ~FFGLScreenQuad();
  FFGLScreenQuad(const FFGLScreenQuad&) = delete;
  FFGLScreenQuad& operator=(const FFGLScreenQuad&) = delete;
  // The moved-from quad is left empty; a quad assigned over while it still
  // holds GL objects is reported as destroyed.
  FFGLScreenQuad(FFGLScreenQuad&& other) noexcept;
  FFGLScreenQuad& operator=(FFGLScreenQuad&& other) noexcept;

  bool Initialise();
  bool IsReady() const { return vao_ != 0; }
  void Draw() const;
  void Release();

 private:
  GLuint vao_ = 0;
  GLuint vbo_ = 0;
};

// Render target: framebuffer + colour texture (RGBA8, RGBA16F, RGBA32F, R8),
// linear filtering, clamp to edge. Move-only. Its GL objects are deleted by
// Release only; the destructor reports a target destroyed before it (see
// handle_check.h).
class FFGLFBO {
 public:
  FFGLFBO() = default;
  ~FFGLFBO();
  FFGLFBO(const FFGLFBO&) = delete;
  FFGLFBO& operator=(const FFGLFBO&) = delete;
  // The moved-from target is left empty; a target assigned over while it
  // still holds GL objects is reported as destroyed.
  FFGLFBO(FFGLFBO&& other) noexcept;
  FFGLFBO& operator=(FFGLFBO&& other) noexcept;

  bool Create(int width, int height, GLenum internalFormat);
  void Release();
  bool IsValid() const { return fbo_ != 0; }
  GLuint GetGLID() const { return fbo_; }
  GLuint GetTextureID() const { return texture_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 private:
  bool HoldsNames() const { return fbo_ != 0 || texture_ != 0; }

  int width_ = 0;
  int height_ = 0;
  GLuint fbo_ = 0;
  GLuint texture_ = 0;
};

// Texture units the plugin may bind; the boundary unbinds 2D textures on all
// of them.
constexpr int kMaxTextureUnits = 16;

// Puts back the state a host expects after every call: no program, unit 0
// active, no 2D texture on units 0..15, no buffers or vertex array bound, and
// the given framebuffers and viewport.
void RestoreDefaultState(GLuint drawFramebuffer, GLuint readFramebuffer, const GLint viewport[4]);

}  // namespace ffglex
