// EGL surfaceless context (Mesa's EGL_MESA_platform_surfaceless). The EGL
// display is one per process, shared by every context made here: it is
// terminated when the last of them is destroyed, which ends the driver's
// worker threads, so a process that has destroyed its contexts exits with
// its main thread alone.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/core/gl_context.h"

namespace kiln::host {

struct GLContext::Native {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Guards context creation and the count of live contexts. One context is
// made at a time in the process: glewInit writes GLEW's global entry points,
// and two threads setting up the driver's display at once showed as a race
// to ThreadSanitizer too.
std::mutex& displayMutex() {
  static std::mutex m;
  return m;
}
int liveContexts = 0;  // under displayMutex()

// Marks the DRI driver that eglInitialize loaded (e.g. swrast_dri.so) as
// never to be unloaded. Terminating the display would otherwise unmap it:
// the next display would load and initialise it (and its LLVM) again, and
// the few blocks it keeps for the process, reachable only from its own
// statics, would turn into leaks that no stack can name.
void keepDriverLoaded() {
  static bool kept = false;  // under displayMutex()
  if (kept) return;
  kept = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        const size_t n = name != nullptr ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0)
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// With no context of ours left, the display and this thread's EGL state go.
void releaseDisplayIfUnused(EGLDisplay display) {
  if (liveContexts > 0 || display == EGL_NO_DISPLAY) return;
  eglTerminate(display);
  eglReleaseThread();
}

std::string eglFailure(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(step) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(const Options& options, std::string* error) {
  std::unique_lock<std::mutex> lock(displayMutex());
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
  keepDriverLoaded();
  if (!eglBindAPI(EGL_OPENGL_API)) {
    why = eglFailure("eglBindAPI(OpenGL)");
    releaseDisplayIfUnused(native->display);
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
    releaseDisplayIfUnused(native->display);
    return nullptr;
  }
  ++liveContexts;
  // From here a failure destroys the context through the destructor, which
  // takes the lock itself.
  std::unique_ptr<GLContext> result(new GLContext(std::move(native)));
  bool ok = result->makeCurrent();
  if (!ok) why = eglFailure("eglMakeCurrent");
  ok = ok && initGlew(&why);
  lock.unlock();
  if (!ok) return nullptr;
  return result;
}

void* GLContext::current() { return eglGetCurrentContext(); }

GLContext::GLContext(std::unique_ptr<Native> native) : native_(std::move(native)) {}

GLContext::~GLContext() {
  if (eglGetCurrentContext() == native_->context) {
    eglMakeCurrent(native_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(native_->display, native_->context);
  std::lock_guard<std::mutex> lock(displayMutex());
  --liveContexts;
  releaseDisplayIfUnused(native_->display);
}

bool GLContext::makeCurrent() {
  return eglMakeCurrent(native_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, native_->context) ==
         EGL_TRUE;
}

void* GLContext::handle() const { return native_->context; }

}  // namespace kiln::host
