// An OpenGL 4.1 core context of our own, for the headless host and for tests
// that need GL: EGL surfaceless (Mesa) on Linux, a hidden-window WGL context on
// Windows. Rendering goes into framebuffer objects only; there is no window
// surface. GLEW is initialised once the context is current.
#pragma once

#include <memory>
#include <string>

namespace kiln::host {

class GLContext {
 public:
  struct Options {
    // Ask for a debug context so that KHR_debug reports every API error.
    bool debug = false;
  };

  // Creates the context and makes it current on the calling thread. Null
  // with a readable reason in *error when any step fails.
  static std::unique_ptr<GLContext> create(std::string* error);
  static std::unique_ptr<GLContext> create(const Options& options, std::string* error);

  // The native context current on the calling thread (EGLContext or HGLRC),
  // null when none is; the same pointer the plugin's platform layer sees.
  static void* current();

  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  bool makeCurrent();
  void* handle() const;  // the native context (EGLContext or HGLRC)

  struct Native;  // per-platform handles

 private:
  explicit GLContext(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
};

// Loads the GL entry points with the context current. Debian's GLEW answers
// GLEW_ERROR_NO_GLX_DISPLAY without GLX after it has loaded the core entry
// points, so success means the entry points are there.
bool initGlew(std::string* error);

}  // namespace kiln::host
