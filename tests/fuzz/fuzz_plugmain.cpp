// One plugin instance driven through plugMain by a decoded sequence of calls:
// parameter values (any float bits: NaN, infinities, denormals, values far
// outside the range), texts, element values, time, beat, resizes, queries
// and a few frames. The calls are made the way a host makes them (valid
// structures, a text pointer only for text parameters); what is fuzzed is
// what they carry. The GL context is Mesa's (EGL surfaceless), made once per
// process and torn down at exit the way a host unloads the plugin; each input
// gets a fresh instance.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "ffgl/gl.h"
#include "fuzz_input.h"
#include "host/core/gl_context.h"

extern "C" FFMixed plugMain(uint32_t code, FFMixed input, void* instance);

namespace {

constexpr int kSide = 16;        // input and host framebuffer size
constexpr int kMaxFrames = 3;    // frames per input, they are slow on llvmpipe
constexpr int kParamSlots = 40;  // the plugin has 34; the rest must fail

struct Rig {
  std::unique_ptr<kiln::host::GLContext> context;
  GLuint input = 0, target = 0, framebuffer = 0;
};

Rig* rig();

// At exit: FF_DEINITIALISE, then the rig's own objects, then the context.
// Left alive, llvmpipe's context state is reachable only through its worker
// threads, which are gone when LeakSanitizer looks, so it reads as a leak.
void tearDownRig() {
  Rig* r = rig();
  r->context->makeCurrent();
  FFMixed none;
  none.PointerValue = nullptr;
  plugMain(FF_DEINITIALISE, none, nullptr);
  glDeleteFramebuffers(1, &r->framebuffer);
  glDeleteTextures(1, &r->input);
  glDeleteTextures(1, &r->target);
  r->context.reset();
}

Rig* rig() {
  static Rig* made = [] {
    auto* r = new Rig();
    std::string error;
    r->context = kiln::host::GLContext::create(&error);
    if (!r->context) {
      std::fprintf(stderr, "fuzz_plugmain: no GL context: %s\n", error.c_str());
      std::abort();
    }
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    glGenTextures(1, &r->input);
    glBindTexture(GL_TEXTURE_2D, r->input);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glGenTextures(1, &r->target);
    glBindTexture(GL_TEXTURE_2D, r->target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &r->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r->target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FFMixed none;
    none.PointerValue = nullptr;
    plugMain(FF_INITIALISE_V2, none, nullptr);
    std::atexit(tearDownRig);
    return r;
  }();
  return made;
}

FFMixed uintArg(uint32_t v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}
FFMixed ptrArg(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}
FFMixed floatArg(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return uintArg(bits);
}

uint32_t typeOf(uint32_t index) {
  return plugMain(FF_GET_PARAMETER_TYPE, uintArg(index), nullptr).UIntValue;
}
bool isText(uint32_t type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig* r = rig();
  r->context->makeCurrent();
  kiln::fuzz::FuzzInput in(data, size);

  FFGLViewportStruct viewport{0, 0, kSide, kSide};
  void* instance = plugMain(FF_INSTANTIATE_GL, ptrArg(&viewport), nullptr).PointerValue;
  if (instance == nullptr || reinterpret_cast<uintptr_t>(instance) == FF_FAIL) std::abort();

  int frames = 0;
  char buffer[64];
  while (!in.empty()) {
    const uint8_t op = in.byte();
    const uint32_t index = in.byte() % kParamSlots;
    switch (op % 14) {
      case 0: {  // a number for a non-text parameter
        const float value = in.floatBits();
        if (isText(typeOf(index))) break;
        SetParameterStruct set{index, floatArg(value)};
        plugMain(FF_SET_PARAMETER, ptrArg(&set), instance);
        break;
      }
      case 1: {  // a text for a text or file parameter (a file is never read)
        std::string text(in.bytes(in.u16() % 4096));
        const uint32_t type = typeOf(index);
        if (type == FF_TYPE_FILE) text = text.empty() ? "" : "/nonexistent/kiln-fuzz/logo.png";
        if (!isText(type)) break;
        SetParameterStruct set{index, ptrArg(text.c_str())};
        plugMain(FF_SET_PARAMETER, ptrArg(&set), instance);
        break;
      }
      case 2: {
        const FFMixed got = plugMain(FF_GET_PARAMETER, uintArg(index), instance);
        if (got.UIntValue != FF_FAIL && isText(typeOf(index)) && got.PointerValue)
          (void)std::strlen(static_cast<const char*>(got.PointerValue));
        break;
      }
      case 3: {
        const FFMixed got = plugMain(FF_GET_PARAMETER_DISPLAY, uintArg(index), instance);
        if (got.UIntValue != FF_FAIL && got.PointerValue)
          (void)std::strlen(static_cast<const char*>(got.PointerValue));
        break;
      }
      case 4: {
        if (frames >= kMaxFrames) break;
        ++frames;
        FFGLTextureStruct texture{kSide, kSide, kSide, kSide, r->input};
        FFGLTextureStruct* textures[1] = {&texture};
        ProcessOpenGLStruct process{static_cast<uint32_t>(index % 2), textures, r->framebuffer};
        glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
        glViewport(0, 0, kSide, kSide);
        plugMain(FF_PROCESS_OPENGL, ptrArg(&process), instance);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        break;
      }
      case 5: {
        const double seconds = in.floatBits();
        plugMain(FF_SET_TIME, ptrArg(&seconds), instance);
        break;
      }
      case 6: {
        SetBeatinfoStruct beat{in.floatBits(), in.floatBits()};
        plugMain(FF_SET_BEATINFO, ptrArg(&beat), instance);
        break;
      }
      case 7: {
        FFGLViewportStruct resized{in.byte(), in.byte(), 1u + in.byte() % 64, 1u + in.byte() % 64};
        plugMain(FF_RESIZE, ptrArg(&resized), instance);
        break;
      }
      case 8: {
        SetParameterElementValueStruct set{index, in.byte(), floatArg(in.floatBits())};
        plugMain(FF_SET_PARAMETER_ELEMENT_VALUE, ptrArg(&set), instance);
        break;
      }
      case 9: {
        GetListElementStruct q{index, in.byte()};
        plugMain(FF_GET_PARAMETER_ELEMENT_NAME, ptrArg(&q), instance);
        plugMain(FF_GET_PARAMETER_ELEMENT_VALUE, ptrArg(&q), instance);
        plugMain(FF_GET_NUM_PARAMETER_ELEMENTS, uintArg(index), instance);
        break;
      }
      case 10: {
        GetRangeStruct range{index, {0, 0}};
        plugMain(FF_GET_RANGE, ptrArg(&range), nullptr);
        plugMain(FF_GET_PARAMETER_DEFAULT, uintArg(index), nullptr);
        plugMain(FF_GET_PARAMETER_NAME, uintArg(index), nullptr);
        plugMain(FF_GET_PRAMETER_VISIBILITY, uintArg(index), instance);
        break;
      }
      case 11: {
        const std::string name(in.shortString()), version(in.shortString());
        SetHostinfoStruct host{name.c_str(), version.c_str()};
        plugMain(FF_SET_HOSTINFO, ptrArg(&host), instance);
        break;
      }
      case 12: {
        GetStringStruct q{index, {buffer, static_cast<uint32_t>(in.byte() % sizeof buffer)}};
        plugMain(FF_GET_PARAM_DISPLAY_NAME, ptrArg(&q), instance);
        plugMain(FF_GET_PARAM_GROUP, ptrArg(&q), nullptr);
        break;
      }
      default:
        plugMain(FF_GET_INPUT_STATUS, uintArg(index), instance);
        break;
    }
  }
  plugMain(FF_DEINSTANTIATE_GL, ptrArg(nullptr), instance);
  return 0;
}
