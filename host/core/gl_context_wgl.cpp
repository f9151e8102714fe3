// Hidden-window WGL context: a legacy context bootstraps
// wglCreateContextAttribsARB, which then makes the 4.1 core context.
#include <windows.h>

#include <mutex>

#include "host/core/gl_context.h"

namespace kiln::host {

// Owns the three handles of one context. They depend on each other in the order listed: the device
// context comes from the window, and the GL context is made on the device context.
struct GLContext::Native {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
};

namespace {

constexpr int kContextMajorVersion = 0x2091;  // WGL_CONTEXT_MAJOR_VERSION_ARB
constexpr int kContextMinorVersion = 0x2092;  // WGL_CONTEXT_MINOR_VERSION_ARB
constexpr int kContextFlags = 0x2094;         // WGL_CONTEXT_FLAGS_ARB
constexpr int kContextProfileMask = 0x9126;   // WGL_CONTEXT_PROFILE_MASK_ARB
constexpr int kCoreProfileBit = 0x1;          // WGL_CONTEXT_CORE_PROFILE_BIT_ARB
// Has the same value as kCoreProfileBit without clashing, since one is passed under kContextFlags
// and the other under kContextProfileMask.
constexpr int kDebugBit = 0x1;                // WGL_CONTEXT_DEBUG_BIT_ARB
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

constexpr const wchar_t* kWindowClass = L"KilnHostGLWindow";

bool registerWindowClass() {
  // The static runs the registration once per process, and its initialisation is thread-safe.
  // Later calls return the stored answer.
  static const bool registered = [] {
    WNDCLASSW wc = {};
    // CS_OWNDC gives each window a device context of its own, so the pixel format and the GL
    // context stay tied to the same one for the window's life.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    // A class that is already registered under this name counts as success.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

std::string lastError(const char* step) {
  return std::string(step) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

// Tears down in the reverse order of creation and accepts a partly filled Native, so the failure
// paths of create and the destructor can share it. Windows lets only the thread that created a
// window destroy it, so a context has to be released on the thread that made it.
void release(GLContext::Native& native) {
  if (native.context) {
    if (wglGetCurrentContext() == native.context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(native.context);
  }
  if (native.dc) ReleaseDC(native.window, native.dc);
  if (native.window) DestroyWindow(native.window);
  // Cleared handles make a second release do nothing.
  native = GLContext::Native{};
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(const Options& options, std::string* error) {
  // One context made at a time in the process: glewInit writes GLEW's global
  // entry points, and two threads setting up the driver's display at once
  // showed as a race to ThreadSanitizer too.
  static std::mutex creating;
  // Held until create returns, including the failures that destroy a context; release takes no
  // lock, so those cannot deadlock.
  std::lock_guard<std::mutex> lock(creating);
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (!registerWindowClass()) {
    why = lastError("RegisterClass");
    return nullptr;
  }
  auto native = std::make_unique<Native>();
  native->window = CreateWindowW(kWindowClass, L"kiln-host", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!native->window) {
    why = lastError("CreateWindow");
    return nullptr;
  }
  native->dc = GetDC(native->window);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(native->dc, &pfd);
  if (format == 0 || !SetPixelFormat(native->dc, format, &pfd)) {
    // The message is built before release, whose own calls may replace the thread's last error.
    why = lastError("ChoosePixelFormat/SetPixelFormat");
    release(*native);
    return nullptr;
  }
  // wglGetProcAddress answers only while a context is current, so this plain context has to exist
  // and be current before the real one can be requested.
  HGLRC bootstrap = wglCreateContext(native->dc);
  if (!bootstrap || !wglMakeCurrent(native->dc, bootstrap)) {
    why = lastError("wglCreateContext");
    if (bootstrap) wglDeleteContext(bootstrap);
    release(*native);
    return nullptr;
  }
  // Through void* because PROC and the real signature are unrelated function types.
  auto createAttribs = reinterpret_cast<CreateContextAttribs>(
      reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  if (createAttribs) {
    // Name and value pairs, ended by a single 0.
    const int attributes[] = {kContextMajorVersion,
                              4,
                              kContextMinorVersion,
                              1,
                              kContextProfileMask,
                              kCoreProfileBit,
                              kContextFlags,
                              options.debug ? kDebugBit : 0,
                              0};
    native->context = createAttribs(native->dc, nullptr, attributes);
  }
  // The bootstrap context has done its work whether or not the 4.1 context was made, so it goes on
  // both paths. It is made non-current before it is deleted.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(bootstrap);
  if (!native->context) {
    why = createAttribs ? lastError("wglCreateContextAttribsARB(OpenGL 4.1 core)")
                        : std::string("the driver has no wglCreateContextAttribsARB");
    release(*native);
    return nullptr;
  }
  // From here the GLContext owns the handles and native is null, so the failures below clean up
  // through the destructor instead of calling release.
  std::unique_ptr<GLContext> result(new GLContext(std::move(native)));
  if (!result->makeCurrent()) {
    why = lastError("wglMakeCurrent");
    return nullptr;
  }
  // Needs the new context current, hence its place after makeCurrent.
  if (!initGlew(&why)) return nullptr;
  return result;
}

void* GLContext::current() { return wglGetCurrentContext(); }

GLContext::GLContext(std::unique_ptr<Native> native) : native_(std::move(native)) {}

GLContext::~GLContext() { release(*native_); }

bool GLContext::makeCurrent() { return wglMakeCurrent(native_->dc, native_->context) == TRUE; }

void* GLContext::handle() const { return native_->context; }

}  // namespace kiln::host
