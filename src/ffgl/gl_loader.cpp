#include "ffgl/gl_loader.h"

#include <mutex>

#include "ffgl/gl.h"

namespace ffglex {

namespace {
// glewInit answers GLEW_ERROR_NO_GLX_DISPLAY (4) on an EGL context after it
// has loaded the core entry points; what matters is that they are there.
bool CoreEntryPointsLoaded() {
  return glCreateProgram != nullptr && glGenFramebuffers != nullptr && glGenVertexArrays != nullptr;
}
}  // namespace

bool InitGLLoader() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    loaded = (result == GLEW_OK || result == 4) && CoreEntryPointsLoaded();
    // glewInit may leave an error behind from probing extensions.
    for (int i = 0; loaded && i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
  });
  return loaded;
}

}  // namespace ffglex
