// The host's own GL objects around a plugin call: the RGBA8 framebuffer the
// plugin draws into and the input texture it reads. Both are made lazily with
// the context current and released only by release(), also with the context
// current; their destructors make no GL call (an object destroyed unreleased
// leaks its GL names with the context they belong to).
#pragma once

#include "ffgl/abi.h"
#include "host/core/image.h"

namespace kiln::host {

class HostFramebuffer {
 public:
  // (Re)allocates the colour texture when the size changes.
  bool ensure(int width, int height);
  // Binds it as draw and read framebuffer and sets the viewport to its size.
  void bind() const;
  // Clears to transparent black (leaves it bound).
  void clear() const;
  // Reads it back as a picture, rows top first.
  Image read() const;
  void release();

  unsigned id() const { return framebuffer_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  unsigned framebuffer_ = 0;
  unsigned texture_ = 0;
  int width_ = 0;
  int height_ = 0;
};

class InputTexture {
 public:
  // Uploads a premultiplied picture given top row first into a texture with
  // GL's bottom-left origin. A hardware size larger than the picture
  // allocates a bigger texture with the picture in its lower-left corner and
  // the rest filled with opaque magenta, so a plugin that ignores the
  // visible size shows it. A hardware size of 0 means the picture's size.
  bool upload(const Image& picture, int hardwareWidth = 0, int hardwareHeight = 0);
  void release();

  bool valid() const { return texture_ != 0; }
  // The description handed to the plugin.
  FFGLTextureStruct ffgl() const;

 private:
  unsigned texture_ = 0;
  int width_ = 0, height_ = 0;
  int hardwareWidth_ = 0, hardwareHeight_ = 0;
};

}  // namespace kiln::host
