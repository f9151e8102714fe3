/*
 * Holds what context creation shares between platforms: an overload that supplies default options,
 * and the loading of GL entry points, which each platform's create runs once its new context is
 * current.
 */
#include "host/core/gl_context.h"

#include <GL/glew.h>

namespace kiln::host {

std::unique_ptr<GLContext> GLContext::create(std::string* error) {
  return create(Options{}, error);
}

bool initGlew(std::string* error) {
  // Has to be set before glewInit, which reads it while loading.
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  // 4 is GLEW_ERROR_NO_GLX_DISPLAY: the core entry points are loaded anyway.
  const bool loaded = (result == GLEW_OK || result == 4) && glCreateProgram != nullptr &&
                      glGenFramebuffers != nullptr;
  // The caller's text is written only on failure.
  if (!loaded && error) {
    *error = "GLEW could not load the OpenGL entry points (glewInit answered " +
             std::to_string(result) + ")";
  }
  return loaded;
}

}  // namespace kiln::host
