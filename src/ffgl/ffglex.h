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
  GLenum target;
};

// Binds a buffer; binds 0 again at scope end.
class ScopedBufferBinding {
 public:
  ScopedBufferBinding(GLenum target, GLuint buffer);
  ~ScopedBufferBinding();
  ScopedBufferBinding(const ScopedBufferBinding&) = delete;
  ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

 private:
  GLenum target;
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
  GLint previousDraw = 0;
  GLint previousRead = 0;
};

// Full-viewport quad: attribute 0 position (clip space), attribute 1 UV 0..1.
class FFGLScreenQuad {
 public:
  bool Initialise();
  void Draw() const;
  void Release();
  bool IsReady() const { return vao != 0; }

 private:
  GLuint vao = 0;
  GLuint vbo = 0;
};

// Render target: framebuffer + colour texture (RGBA8, RGBA16F, RGBA32F, R8),
// linear filtering, clamp to edge.
class FFGLFBO {
 public:
  bool Create(int width, int height, GLenum internalFormat);
  void Release();
  bool IsValid() const { return fbo != 0; }
  GLuint GetGLID() const { return fbo; }
  GLuint GetTextureID() const { return texture; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  GLenum GetInternalFormat() const { return internalFormat; }

 private:
  int width = 0;
  int height = 0;
  GLenum internalFormat = 0;
  GLuint fbo = 0;
  GLuint renderbuffer = 0;
  GLuint texture = 0;
};

// Texture units the plugin may bind; the boundary unbinds 2D textures on all
// of them.
constexpr int kMaxTextureUnits = 16;

// Puts back the state a host expects after every call: no program, unit 0
// active, no 2D texture on units 0..15, no buffers or vertex array bound, and
// the given framebuffers and viewport.
void RestoreDefaultState(GLuint drawFramebuffer, GLuint readFramebuffer, const GLint viewport[4]);

}  // namespace ffglex
