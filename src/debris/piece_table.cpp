#include "debris/piece_table.h"

#include <cstddef>
#include <cstdint>

namespace kiln::debris {

bool PieceTable::ensure() {
  if (exists()) return true;
  release();
  if (!reach_.Create(kPieceCount, 1, GL_RGBA32F)) return false;
  glGenBuffers(1, &buffer_);
  if (buffer_ == 0) {
    release();
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_);
  glBufferData(GL_UNIFORM_BUFFER, kTableBytes, nullptr, GL_STREAM_COPY);
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
  return true;
}

namespace {

// Pixel-store and read-colour settings that would shift, reorder or clamp
// the packed rows, set to their defaults for the life of the object and then
// put back (a host may leave any of them changed).
class ScopedPlainPack {
 public:
  ScopedPlainPack() {
    for (size_t k = 0; k < kCount; ++k) {
      glGetIntegerv(kNames[k], &previous_[k]);
      set(k, kPlain[k]);
    }
  }
  ~ScopedPlainPack() {
    for (size_t k = 0; k < kCount; ++k) set(k, previous_[k]);
  }
  ScopedPlainPack(const ScopedPlainPack&) = delete;
  ScopedPlainPack& operator=(const ScopedPlainPack&) = delete;

 private:
  static constexpr size_t kCount = 4;
  static constexpr GLenum kNames[kCount] = {GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS,
                                            GL_PACK_SWAP_BYTES, GL_CLAMP_READ_COLOR};
  static constexpr GLint kPlain[kCount] = {0, 0, GL_FALSE, GL_FALSE};

  static void set(size_t k, GLint value) {
    if (kNames[k] == GL_CLAMP_READ_COLOR)
      glClampColor(GL_CLAMP_READ_COLOR, static_cast<GLenum>(value));
    else
      glPixelStorei(kNames[k], value);
  }

  GLint previous_[kCount] = {};
};

}  // namespace

void PieceTable::fill(const DebrisTargets& targets) const {
  GLint previousPack = 0;
  GLint previousRead = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPack);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  ScopedPlainPack plain;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
  for (int row = 0; row < kTableRows; ++row) {
    const ffglex::FFGLFBO& from = row < kStateTextureCount ? targets.latestState(row) : reach_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.GetGLID());
    // With a pack buffer bound, the last argument is an offset into it.
    const std::uintptr_t offset = static_cast<std::uintptr_t>(row) * kTableRowBytes;
    glReadPixels(0, 0, kPieceCount, 1, GL_RGBA, GL_FLOAT, reinterpret_cast<void*>(offset));
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPack));
}

void PieceTable::release() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  reach_.Release();
}

bool bindTableBlock(GLuint program) {
  const GLuint block = glGetUniformBlockIndex(program, kPieceTableBlock);
  if (block == GL_INVALID_INDEX) return false;
  glUniformBlockBinding(program, block, kPieceTableBinding);
  return true;
}

ScopedTableBinding::ScopedTableBinding(const PieceTable& table) {
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previousGeneric_);
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, kPieceTableBinding, &previousIndexed_);
  glGetInteger64i_v(GL_UNIFORM_BUFFER_START, kPieceTableBinding, &previousStart_);
  glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, kPieceTableBinding, &previousSize_);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPieceTableBinding, table.id());
}

ScopedTableBinding::~ScopedTableBinding() {
  const GLuint previous = static_cast<GLuint>(previousIndexed_);
  if (previous != 0 && previousSize_ > 0)
    glBindBufferRange(GL_UNIFORM_BUFFER, kPieceTableBinding, previous,
                      static_cast<GLintptr>(previousStart_),
                      static_cast<GLsizeiptr>(previousSize_));
  else
    glBindBufferBase(GL_UNIFORM_BUFFER, kPieceTableBinding, previous);
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previousGeneric_));
}

}  // namespace kiln::debris
