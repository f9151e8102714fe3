// The host's side of a frame, for GL tests that drive an effect in process
// or the plugin through plugMain: the host framebuffer the frame draws into,
// the input texture it reads, the frame record handed to ProcessOpenGL, and
// the read-back into a picture (rows top first, pixel(x, y) RGBA8). GL objects
// are made with the context current and released only by release(). A frame
// allocates nothing: the record and its input slot live in the rig.
#pragma once

#include <cstdint>

#include "ffgl/abi.h"
#include "host/core/gl_surfaces.h"
#include "host/core/image.h"

namespace kiln::testing {

class HostRig {
 public:
  // A host framebuffer of width x height and the picture as input, uploaded
  // into a texture of at least the given allocated size (0: the picture's).
  bool open(int width, int height, const host::Image& picture, int hardwareWidth = 0,
            int hardwareHeight = 0) {
    viewport = {0, 0, static_cast<FFGLuint>(width), static_cast<FFGLuint>(height)};
    return output.ensure(width, height) && input.upload(picture, hardwareWidth, hardwareHeight);
  }
  // The same with a transparent input of the output's size.
  bool open(int width, int height) { return open(width, height, host::Image(width, height)); }
  // Replaces the input picture (same allocated size).
  bool show(const host::Image& picture) { return input.upload(picture); }

  // Binds and clears the output and returns the record of a frame with the
  // input in its one slot, as a host hands it to ProcessOpenGL.
  ProcessOpenGLStruct& record() {
    output.bind();
    output.clear();
    texture_ = input.ffgl();
    slot_[0] = &texture_;
    record_ = ProcessOpenGLStruct{1, slot_, output.id()};
    return record_;
  }
  // One frame of an in-process effect (an ffglqs::Plugin).
  template <typename Effect>
  FFResult frame(Effect& fx) {
    return fx.ProcessOpenGL(&record());
  }
  // One frame after the host set the time (seconds).
  template <typename Effect>
  FFResult frame(Effect& fx, double seconds) {
    fx.SetTime(seconds);
    return frame(fx);
  }
  // One frame after the host set the time and the beat (tempo, bar phase).
  template <typename Effect>
  FFResult frame(Effect& fx, double seconds, float bpm, float barPhase) {
    fx.SetTime(seconds);
    fx.SetBeatInfo(bpm, barPhase);
    return frame(fx);
  }
  // One frame whose record has the given input slots (none, a null slot, a
  // texture of no name: what a host without a picture may send).
  template <typename Effect>
  FFResult frameWithInputs(Effect& fx, uint32_t count, FFGLTextureStruct** slots) {
    output.bind();
    output.clear();
    ProcessOpenGLStruct bare{count, slots, output.id()};
    return fx.ProcessOpenGL(&bare);
  }

  host::Image read() const { return output.read(); }
  void release() {
    input.release();
    output.release();
  }

  FFGLViewportStruct viewport{};
  host::InputTexture input;
  host::HostFramebuffer output;

 private:
  FFGLTextureStruct texture_{};
  FFGLTextureStruct* slot_[1] = {nullptr};
  ProcessOpenGLStruct record_{};
};

// A picture of one straight colour (0..255) under a coverage function of
// the pixel position, premultiplied.
template <typename Coverage>
host::Image paint(int w, int h, const uint8_t rgb[3], Coverage coverage) {
  host::Image picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double a = coverage(x, y);
      uint8_t* p = picture.pixel(x, y);
      for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(rgb[ch] * a + 0.5);
      p[3] = static_cast<uint8_t>(255.0 * a + 0.5);
    }
  return picture;
}

// Opaque inside the circle (pixel centres within radius), transparent outside.
inline host::Image discPicture(int w, int h, double cx, double cy, double radius,
                               const uint8_t rgb[3]) {
  return paint(w, h, rgb, [=](int x, int y) {
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= radius * radius ? 1.0 : 0.0;
  });
}

}  // namespace kiln::testing
