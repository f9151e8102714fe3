// EGL surfaceless context (Mesa's EGL_MESA_platform_surfaceless). The EGL
// display is per process and is never terminated here, so that failing or
// finished contexts do not disturb others.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

#include "gl_context.h"

namespace kiln::host {

struct GLContext::Native {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

std::string eglFailure(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(step) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(const Options& options, std::string* error) {
  // One context made at a time in the process: glewInit writes GLEW's global
  // entry points, and two threads setting up the driver's display at once
  // showed as a race to ThreadSanitizer too.
  static std::mutex creating;
  std::lock_guard<std::mutex> lock(creating);
  std::string ignored;
  std::string& why = error ? *error : ignored;
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    why = "EGL has no eglGetPlatformDisplayEXT";
    return nullptr;
  }
  auto native = std::make_unique<Native>();
  native->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (native->display == EGL_NO_DISPLAY) {
    why = eglFailure("eglGetPlatformDisplay(surfaceless)");
    return nullptr;
  }
  if (!eglInitialize(native->display, nullptr, nullptr)) {
    why = eglFailure("eglInitialize");
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    why = eglFailure("eglBindAPI(OpenGL)");
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_DEBUG,
                               options.debug ? EGL_TRUE : EGL_FALSE,
                               EGL_NONE};
  native->context =
      eglCreateContext(native->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (native->context == EGL_NO_CONTEXT) {
    why = eglFailure("eglCreateContext(OpenGL 4.1 core)");
    return nullptr;
  }
  std::unique_ptr<GLContext> result(new GLContext(std::move(native)));
  if (!result->makeCurrent()) {
    why = eglFailure("eglMakeCurrent");
    return nullptr;
  }
  if (!initGlew(&why)) return nullptr;
  return result;
}

void* GLContext::current() { return eglGetCurrentContext(); }

GLContext::GLContext(std::unique_ptr<Native> native) : native_(std::move(native)) {}

GLContext::~GLContext() {
  if (eglGetCurrentContext() == native_->context) {
    eglMakeCurrent(native_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(native_->display, native_->context);
  // The display is shared by every context of the process and stays
  // initialised: terminating it would pull it from under other live contexts.
}

bool GLContext::makeCurrent() {
  return eglMakeCurrent(native_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, native_->context) ==
         EGL_TRUE;
}

void* GLContext::handle() const { return native_->context; }

}  // namespace kiln::host
