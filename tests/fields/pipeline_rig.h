// The host's side of a frame for FXBase tests that call the effect directly:
// an input texture, the host framebuffer at the instance's viewport, and one
// ProcessOpenGL call per frame, as the frame entry sees it from a host.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ffgl/plugin.h"
#include "host/core/gl_surfaces.h"
#include "host/core/image.h"

namespace kiln::fields::testing {

class PipelineRig {
 public:
  // Host framebuffer of width x height; the picture is uploaded into a
  // texture of at least the given allocated size.
  bool open(int width, int height, const host::Image& picture, int hardwareWidth = 0,
            int hardwareHeight = 0) {
    viewport = {0, 0, static_cast<FFGLuint>(width), static_cast<FFGLuint>(height)};
    return output.ensure(width, height) && input.upload(picture, hardwareWidth, hardwareHeight);
  }
  // Replaces the input picture (same allocated size).
  bool show(const host::Image& picture) { return input.upload(picture); }
  FFResult frame(ffglqs::Plugin& fx) {
    output.bind();
    output.clear();
    FFGLTextureStruct texture = input.ffgl();
    FFGLTextureStruct* inputs[] = {&texture};
    ProcessOpenGLStruct record{1, inputs, output.id()};
    return fx.ProcessOpenGL(&record);
  }
  host::Image read() const { return output.read(); }
  void release() {
    input.release();
    output.release();
  }

  FFGLViewportStruct viewport{};
  host::InputTexture input;
  host::HostFramebuffer output;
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

}  // namespace kiln::fields::testing
