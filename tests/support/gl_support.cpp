#include "gl_support.h"

#include <memory>

#include "host/gl_context.h"

namespace kiln::framework::testing {
namespace {

struct SharedContext {
  std::unique_ptr<kiln::host::GLContext> context;
  std::string error;
};

SharedContext& shared() {
  static SharedContext s = [] {
    SharedContext made;
    made.context = kiln::host::GLContext::create(&made.error);
    return made;
  }();
  return s;
}

}  // namespace

void GlTest::SetUp() {
  SharedContext& s = shared();
  ASSERT_NE(s.context, nullptr) << "no GL context: " << s.error;
  ASSERT_TRUE(s.context->makeCurrent());
}

GLuint makeTexture(int width, int height, GLenum internalFormat, GLenum type, const void* data) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA,
               type, data);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

std::vector<Texel> readTexels(GLuint framebuffer, int width, int height) {
  std::vector<Texel> texels(static_cast<size_t>(width) * height);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return texels;
}

}  // namespace kiln::framework::testing
