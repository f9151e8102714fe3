#include "gl_support.h"

#include <memory>

#include "host/core/gl_context.h"

namespace kiln::testing {
namespace {

struct SharedContext {
  std::unique_ptr<kiln::host::GLContext> context;
  std::string error;
};

// Creation is tried once: a failure is kept with its error text, and later calls report it without
// retrying.
SharedContext& shared() {
  static SharedContext s = [] {
    SharedContext made;
    made.context = kiln::host::GLContext::create(&made.error);
    return made;
  }();
  return s;
}

// After the last test, as a host unloading the plugin does: the tests have
// closed their instances and plugins; then the shared context goes, and with
// the last context the driver's display and its worker threads, so nothing
// of the driver runs while the process exits.
class SharedContextTeardown : public ::testing::Environment {
 public:
  void TearDown() override { shared().context.reset(); }
};

// Registered during static initialisation, before the tests run; googletest owns the object and
// deletes it.
const ::testing::Environment* const kTeardown =
    ::testing::AddGlobalTestEnvironment(new SharedContextTeardown);

}  // namespace

kiln::host::GLContext* sharedContext(std::string* error) {
  SharedContext& s = shared();
  if (s.context == nullptr || !s.context->makeCurrent()) {
    // A null context with no stored error means creation succeeded and TearDown has since reset
    // it.
    if (error != nullptr)
      *error = s.context == nullptr ? (s.error.empty() ? "torn down" : s.error)
                                    : "eglMakeCurrent failed";
    return nullptr;
  }
  return s.context.get();
}

void GlTest::SetUp() {
  std::string error;
  ASSERT_NE(sharedContext(&error), nullptr) << "no GL context: " << error;
}

GLuint makeTexture(int width, int height, GLenum internalFormat, GLenum type, const void* data) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA,
               type, data);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be
  // incomplete.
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
  // A texel is 16 bytes, so rows pack without padding: 64 x 48 fills 49152 bytes.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return texels;
}

void setTexel(GLuint framebuffer, int x, int y, float value) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, 1, 1);
  const GLfloat v[4] = {value, value, value, value};
  glClearBufferfv(GL_COLOR, 0, v);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void expectTexel(const Texel& got, const Texel& want, float tolerance, const char* what) {
  // EXPECT_NEAR does not stop at a mismatch, so one call reports every channel that is off.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
}

}  // namespace kiln::testing
