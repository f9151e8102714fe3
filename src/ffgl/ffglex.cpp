/*
 * Owns raw OpenGL names through small handle classes and scoped bindings. The quad and the render
 * target get their names in Initialise and Create and give them up only in Release; destruction
 * and move assignment merely report names still held, so Release has to come first, with the
 * owning context current. A name of 0 means nothing is held, which lets Release run twice and
 * leaves a moved-from object empty. RestoreDefaultState writes fixed defaults, except for the
 * framebuffers and viewport that its caller supplies.
 */
#include "ffgl/ffglex.h"

#include <initializer_list>
#include <utility>

#include "ffgl/handle_check.h"

namespace ffglex {

ScopedTextureBinding::ScopedTextureBinding(GLenum t, GLuint texture) : target_(t) {
  glBindTexture(target_, texture);
}
// This acts on whichever texture unit is active at scope end, so code inside the scope has to
// return to the unit it started on, or the texture stays bound there.
ScopedTextureBinding::~ScopedTextureBinding() { glBindTexture(target_, 0); }

ScopedFBOBinding::ScopedFBOBinding(GLuint framebuffer) {
  // The draw and read bindings can differ, and binding GL_FRAMEBUFFER replaces both, so each is
  // saved beforehand.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}
ScopedFBOBinding::~ScopedFBOBinding() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
}

FFGLScreenQuad::~FFGLScreenQuad() {
  if (vao_ != 0 || vbo_ != 0) ReportLiveHandle("FFGLScreenQuad");
}

FFGLScreenQuad::FFGLScreenQuad(FFGLScreenQuad&& other) noexcept
    : vao_(std::exchange(other.vao_, 0)), vbo_(std::exchange(other.vbo_, 0)) {}

FFGLScreenQuad& FFGLScreenQuad::operator=(FFGLScreenQuad&& other) noexcept {
  if (this == &other) return *this;
  if (vao_ != 0 || vbo_ != 0) ReportLiveHandle("FFGLScreenQuad");
  vao_ = std::exchange(other.vao_, 0);
  vbo_ = std::exchange(other.vbo_, 0);
  return *this;
}

bool FFGLScreenQuad::Initialise() {
  if (vao_ != 0) return true;
  // Two triangles: x, y, u, v.
  static const float kVertices[] = {
      -1.f, -1.f, 0.f, 0.f, 1.f, -1.f, 1.f, 0.f, -1.f, 1.f, 0.f, 1.f,
      -1.f, 1.f,  0.f, 1.f, 1.f, -1.f, 1.f, 0.f, 1.f,  1.f, 1.f, 1.f,
  };
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // Release skips a name that is 0, so it also cleans up when only one of the two was made.
  if (vao_ == 0 || vbo_ == 0) {
    Release();
    return false;
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // One vertex is 4 floats, 16 bytes: the position starts at byte 0 and the UV at byte 8. Each
  // pointer call records the bound buffer in the vertex array, so Draw needs only the vertex
  // array.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  return true;
}

void FFGLScreenQuad::Draw() const {
  if (vao_ == 0) return;
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

void FFGLScreenQuad::Release() {
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  vbo_ = 0;
  vao_ = 0;
}

FFGLFBO::~FFGLFBO() {
  if (HoldsNames()) ReportLiveHandle("FFGLFBO");
}

FFGLFBO::FFGLFBO(FFGLFBO&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      fbo_(std::exchange(other.fbo_, 0)),
      texture_(std::exchange(other.texture_, 0)) {}

FFGLFBO& FFGLFBO::operator=(FFGLFBO&& other) noexcept {
  if (this == &other) return *this;
  if (HoldsNames()) ReportLiveHandle("FFGLFBO");
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  fbo_ = std::exchange(other.fbo_, 0);
  texture_ = std::exchange(other.texture_, 0);
  return *this;
}

bool FFGLFBO::Create(int w, int h, GLenum format) {
  // A live target is never resized in place: it keeps its size and names, and the caller has to
  // Release it before creating another.
  if (fbo_ != 0) return false;
  width_ = w;
  height_ = h;
  glGenFramebuffers(1, &fbo_);
  if (fbo_ == 0) {
    Release();
    return false;
  }
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  GLenum type = format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, type, nullptr);
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  GLenum status;
  {
    ScopedFBOBinding bind(fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  // The scope above has ended, so the caller's framebuffers are bound again before Release may
  // delete this one.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    return false;
  }
  return true;
}

void FFGLFBO::Release() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
  texture_ = fbo_ = 0;
  width_ = height_ = 0;
}

void RestoreDefaultState(GLuint drawFramebuffer, GLuint readFramebuffer, const GLint viewport[4]) {
  glUseProgram(0);
  // Counting down ends on unit 0, which leaves it active without a further call.
  for (int unit = kMaxTextureUnits - 1; unit >= 0; --unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // The element array binding is part of the vertex array's state, so it goes with this unbind and
  // is not in the list below.
  glBindVertexArray(0);
  for (GLenum target :
       {GL_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER,
        GL_DRAW_INDIRECT_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER})
    glBindBuffer(target, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace ffglex
