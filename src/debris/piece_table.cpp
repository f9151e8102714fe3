/*
 * Gathers the rows the composite needs into one uniform buffer and manages its binding. ensure()
 * must succeed before the rest is used; the reach pass then draws its target, fill() packs that
 * row behind the four latest state rows, and a ScopedTableBinding exposes the buffer while
 * programs prepared by bindTableBlock() draw. Bindings changed on the way are saved first and put
 * back.
 */
#include "debris/piece_table.h"

#include <cstddef>
#include <cstdint>

#include "gpu/pass_support.h"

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
  // Storage only, with no contents until fill(); the size stays fixed, so later frames reuse this
  // allocation.
  glBufferData(GL_UNIFORM_BUFFER, kTableBytes, nullptr, GL_STREAM_COPY);
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
  return true;
}

void PieceTable::fill(const DebrisTargets& targets) const {
  GLint previousPack = 0;
  GLint previousRead = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPack);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  gpu::ScopedPlainPack plain;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
  for (int row = 0; row < kTableRows; ++row) {
    // Rows 0 to 3 come from the state textures and row 4 from the reach target. A row takes 96 * 4
    // * 4 = 1536 bytes, so the reach row starts at offset 6144 of 7680.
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
  // A buffer bound whole reports size 0, which glBindBufferRange rejects, so that case and an
  // empty binding point go back through glBindBufferBase.
  if (previous != 0 && previousSize_ > 0)
    glBindBufferRange(GL_UNIFORM_BUFFER, kPieceTableBinding, previous,
                      static_cast<GLintptr>(previousStart_),
                      static_cast<GLsizeiptr>(previousSize_));
  else
    glBindBufferBase(GL_UNIFORM_BUFFER, kPieceTableBinding, previous);
  // Must come last: the indexed binds above also replace the generic binding.
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previousGeneric_));
}

}  // namespace kiln::debris
