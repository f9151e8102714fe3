/*
 * Moves pictures between memory and GL textures: InputTexture uploads the picture a plugin reads,
 * and HostFramebuffer is the target that is drawn into and read back. GL's first row is the bottom
 * one, so both upload and read reverse the row order on the way. Every method that touches GL
 * needs the context current, and ensure has to succeed before the framebuffer is bound, cleared or
 * read.
 */
#include "host/core/gl_surfaces.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace kiln::host {

// Allocates only when the size changes and keeps the same GL names across a resize. An allocation
// leaves the framebuffer bound while the early return binds nothing, so callers should use bind
// before drawing.
bool HostFramebuffer::ensure(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (framebuffer_ && width == width_ && height == height_) return true;
  if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
  if (!texture_) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  width_ = width;
  height_ = height;
  return complete;
}

void HostFramebuffer::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
}

// Leaves this framebuffer and its viewport bound, ready for drawing, with every pixel transparent
// black.
void HostFramebuffer::clear() const {
  bind();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

Image HostFramebuffer::read() const {
  Image image(width_, height_);
  if (image.empty()) return image;
  std::vector<uint8_t> bottomUp(image.rgba.size());
  // Binds for reading only, so the draw binding stays as it was.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    // With a height of 4, row 0 of the image comes from row 3 of the GL data and row 3 from row 0.
    std::memcpy(&image.rgba[y * row], &bottomUp[(height_ - 1 - y) * row], row);
  }
  return image;
}

// The zeroed names and sizes make a later ensure start afresh.
void HostFramebuffer::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  framebuffer_ = texture_ = 0;
  width_ = height_ = 0;
}

bool InputTexture::upload(const Image& picture, int hardwareWidth, int hardwareHeight) {
  if (picture.empty()) return false;
  // The texture is never smaller than the picture: for 960x540, a request of 1024x1024 is used as
  // given, while 0x0 becomes 960x540.
  const int hwWidth = std::max(hardwareWidth, picture.width);
  const int hwHeight = std::max(hardwareHeight, picture.height);
  if (!texture_) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool padded = hwWidth != picture.width || hwHeight != picture.height;
  if (padded) {
    // The area outside the picture is filled with opaque magenta, so a plugin that samples beyond
    // the visible size shows it in its output. A padded texture is allocated and filled again on
    // each upload.
    const uint8_t magenta[4] = {255, 0, 255, 255};
    std::vector<uint8_t> fill(static_cast<size_t>(hwWidth) * hwHeight * 4);
    for (size_t i = 0; i < fill.size(); i += 4) std::memcpy(&fill[i], magenta, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hwWidth, hwHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 fill.data());
  } else if (hwWidth != hardwareWidth_ || hwHeight != hardwareHeight_) {
    // Without padding, storage is only allocated when the size changes. It can start undefined,
    // because the picture written below covers all of it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hwWidth, hwHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  std::vector<uint8_t> bottomUp(picture.rgba.size());
  const size_t row = static_cast<size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(&bottomUp[y * row], &picture.rgba[(picture.height - 1 - y) * row], row);
  }
  // The picture goes into the corner at 0,0, which is the bottom left in GL, so any padding lies
  // to the right and above.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                  bottomUp.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // 4 is GL's initial alignment, put back for code that relies on it.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  width_ = picture.width;
  height_ = picture.height;
  hardwareWidth_ = hwWidth;
  hardwareHeight_ = hwHeight;
  return true;
}

void InputTexture::release() {
  if (texture_) glDeleteTextures(1, &texture_);
  texture_ = 0;
  width_ = height_ = hardwareWidth_ = hardwareHeight_ = 0;
}

// Passes both sizes so that a plugin can scale its coordinates: a width of 960 in a texture of
// 1024 ends at 960/1024 = 0.9375. The handle stays owned by this object and is invalid after
// release.
FFGLTextureStruct InputTexture::ffgl() const {
  FFGLTextureStruct t{};
  t.Width = static_cast<uint32_t>(width_);
  t.Height = static_cast<uint32_t>(height_);
  t.HardwareWidth = static_cast<uint32_t>(hardwareWidth_);
  t.HardwareHeight = static_cast<uint32_t>(hardwareHeight_);
  t.Handle = texture_;
  return t;
}

}  // namespace kiln::host
