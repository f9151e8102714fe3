/*
 * Alternates between asking for a copy and polling for it. While fence_ is set, look only polls;
 * otherwise it asks once the interval has passed, so a single copy is in flight and buffer_,
 * width_ and height_ describe it. Each copy that is read either extends the opaque span or ends
 * it, and opaqueFor is the length of that span.
 */
#include "fields/opacity_watch.h"

#include <cstdint>

#include "gpu/pass_support.h"

namespace kiln::fields {

void OpacityWatch::look(const ffglex::FFGLFBO& coverage, float dt) {
  if (dt > 0.0f) clock_ += dt;
  if (fence_ != nullptr) {
    take();
    return;
  }
  // The tolerance absorbs rounding in the summed steps, so fifteen steps of 1/60 s still count as
  // 0.25 s. lastAsk_ moves only on success, so a failed ask is tried again next frame.
  if (lastAsk_ && clock_ - *lastAsk_ < kInterval - 1e-6) return;
  if (ask(coverage)) lastAsk_ = clock_;
}

bool OpacityWatch::ask(const ffglex::FFGLFBO& coverage) {
  if (!coverage.IsValid()) return false;
  const int width = static_cast<int>(coverage.GetWidth());
  const int height = static_cast<int>(coverage.GetHeight());
  GLint previousPack = 0, previousRead = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPack);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  if (buffer_ == 0) glGenBuffers(1, &buffer_);
  if (buffer_ == 0) return false;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
  if (width != width_ || height != height_) {
    glBufferData(GL_PIXEL_PACK_BUFFER, rowBytes(width) * height, nullptr, GL_STREAM_READ);
    width_ = width;
    height_ = height;
  }
  {
    gpu::ScopedPlainPack plain;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, coverage.GetGLID());
    // With a pack buffer bound, the null pointer means offset 0 in that buffer.
    glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, nullptr);  // a byte a texel
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPack));
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return fence_ != nullptr;
}

void OpacityWatch::take() {
  // A zero timeout only polls. The flush bit gets the fence submitted, without which it might
  // never signal.
  const GLenum state = glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
  if (state == GL_TIMEOUT_EXPIRED) return;  // not yet: a later frame looks again
  glDeleteSync(fence_);
  fence_ = nullptr;
  // A failed wait leaves the span as it was, while a failed mapping below counts as not opaque.
  if (state == GL_WAIT_FAILED) return;

  GLint previousPack = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPack);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
  const GLsizeiptr stride = rowBytes(width_);
  const auto* bytes = static_cast<const uint8_t*>(
      glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, stride * height_, GL_MAP_READ_BIT));
  bool opaque = bytes != nullptr;
  for (int y = 0; opaque && y < height_; ++y) {
    const uint8_t* row = bytes + stride * y;
    for (int x = 0; x < width_; ++x) {
      if (row[x] < kCoveredByte) {
        opaque = false;
        break;
      }
    }
  }
  if (bytes != nullptr) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPack));

  if (!opaque) {
    opaqueSince_.reset();
    return;
  }
  // The copy just read is the latest one asked for.
  if (!opaqueSince_) opaqueSince_ = lastAsk_;
  // Copies asked for at 1.0 and 1.25 give a span of 0.25, whenever they were read.
  opaqueUntil_ = *lastAsk_;
}

void OpacityWatch::forget() {
  if (fence_ != nullptr) glDeleteSync(fence_);
  fence_ = nullptr;
  lastAsk_.reset();
  opaqueSince_.reset();
}

double OpacityWatch::opaqueFor() const { return opaqueSince_ ? opaqueUntil_ - *opaqueSince_ : 0.0; }

void OpacityWatch::release() {
  forget();
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  width_ = height_ = 0;
}

}  // namespace kiln::fields
