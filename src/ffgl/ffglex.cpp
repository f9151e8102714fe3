#include "ffgl/ffglex.h"

#include <initializer_list>
#include <utility>

#include "ffgl/handle_check.h"

namespace ffglex {

ScopedTextureBinding::ScopedTextureBinding(GLenum t, GLuint texture) : target(t) {
  glBindTexture(target, texture);
}
ScopedTextureBinding::~ScopedTextureBinding() { glBindTexture(target, 0); }

ScopedFBOBinding::ScopedFBOBinding(GLuint framebuffer) {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}
ScopedFBOBinding::~ScopedFBOBinding() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

FFGLScreenQuad::~FFGLScreenQuad() {
  if (vao != 0 || vbo != 0) ReportLiveHandle("FFGLScreenQuad");
}

FFGLScreenQuad::FFGLScreenQuad(FFGLScreenQuad&& other) noexcept
    : vao(std::exchange(other.vao, 0)), vbo(std::exchange(other.vbo, 0)) {}

FFGLScreenQuad& FFGLScreenQuad::operator=(FFGLScreenQuad&& other) noexcept {
  if (this == &other) return *this;
  if (vao != 0 || vbo != 0) ReportLiveHandle("FFGLScreenQuad");
  vao = std::exchange(other.vao, 0);
  vbo = std::exchange(other.vbo, 0);
  return *this;
}

bool FFGLScreenQuad::Initialise() {
  if (vao != 0) return true;
  // Two triangles: x, y, u, v.
  static const float kVertices[] = {
      -1.f, -1.f, 0.f, 0.f, 1.f, -1.f, 1.f, 0.f, -1.f, 1.f, 0.f, 1.f,
      -1.f, 1.f,  0.f, 1.f, 1.f, -1.f, 1.f, 0.f, 1.f,  1.f, 1.f, 1.f,
  };
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  if (vao == 0 || vbo == 0) {
    Release();
    return false;
  }
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  return true;
}

void FFGLScreenQuad::Draw() const {
  if (vao == 0) return;
  glBindVertexArray(vao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

void FFGLScreenQuad::Release() {
  if (vbo != 0) glDeleteBuffers(1, &vbo);
  if (vao != 0) glDeleteVertexArrays(1, &vao);
  vbo = 0;
  vao = 0;
}

FFGLFBO::~FFGLFBO() {
  if (HoldsNames()) ReportLiveHandle("FFGLFBO");
}

FFGLFBO::FFGLFBO(FFGLFBO&& other) noexcept
    : width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)),
      fbo(std::exchange(other.fbo, 0)),
      texture(std::exchange(other.texture, 0)) {}

FFGLFBO& FFGLFBO::operator=(FFGLFBO&& other) noexcept {
  if (this == &other) return *this;
  if (HoldsNames()) ReportLiveHandle("FFGLFBO");
  width = std::exchange(other.width, 0);
  height = std::exchange(other.height, 0);
  fbo = std::exchange(other.fbo, 0);
  texture = std::exchange(other.texture, 0);
  return *this;
}

bool FFGLFBO::Create(int w, int h, GLenum format) {
  if (fbo != 0) return false;
  width = w;
  height = h;
  glGenFramebuffers(1, &fbo);
  if (fbo == 0) {
    Release();
    return false;
  }
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLenum type = format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  GLenum status;
  {
    ScopedFBOBinding bind(fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    return false;
  }
  return true;
}

void FFGLFBO::Release() {
  if (texture != 0) glDeleteTextures(1, &texture);
  if (fbo != 0) glDeleteFramebuffers(1, &fbo);
  texture = fbo = 0;
  width = height = 0;
}

void RestoreDefaultState(GLuint drawFramebuffer, GLuint readFramebuffer, const GLint viewport[4]) {
  glUseProgram(0);
  for (int unit = kMaxTextureUnits - 1; unit >= 0; --unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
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
