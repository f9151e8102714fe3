// The pieces as the composite reads them: once per frame the latest state
// rows and a row of each piece's reach (drawn by the reach pass into the
// table's own 96 x 1 target) are copied, on the GPU, into one uniform buffer
// (a pixel pack into the buffer, then the same buffer bound as a uniform
// block), so that the composite reads uniforms instead of fetching state
// texels for every pixel. The buffer and the target are made lazily on the
// render thread and deleted by release().
#pragma once

#include "debris/debris_targets.h"
#include "ffgl/ffglex.h"

namespace kiln::debris {

// Rows of the table, each kPieceCount vec4 in std140 layout: the four state
// rows s0..s3, then the reach row.
inline constexpr int kTableRows = kStateTextureCount + 1;
inline constexpr int kTableRowBytes = kPieceCount * 4 * static_cast<int>(sizeof(float));
inline constexpr int kTableBytes = kTableRows * kTableRowBytes;
static_assert(kTableBytes <= 16384, "fits the smallest uniform block GL guarantees");

// The uniform block's name in the programs that read the table, and the
// binding point it is bound to while they draw.
inline constexpr const char* kPieceTableBlock = "PieceTable";
inline constexpr GLuint kPieceTableBinding = 0;

class PieceTable {
 public:
  // Makes the buffer and the reach target once; false (nothing kept) when
  // GL cannot.
  bool ensure();
  bool exists() const { return buffer_ != 0 && reach_.IsValid(); }

  // Where the reach pass draws: one RGBA32F texel per piece.
  const ffglex::FFGLFBO& reachTarget() const { return reach_; }

  // Copies the latest state rows of `targets` and the reach row into the
  // buffer, exactly: pack settings that would shift, byte-swap or clamp the
  // rows are set to their defaults meanwhile. Those settings and the pixel
  // pack buffer and read framebuffer bindings are put back afterwards.
  void fill(const DebrisTargets& targets) const;

  void release();

  GLuint id() const { return buffer_; }

 private:
  GLuint buffer_ = 0;
  ffglex::FFGLFBO reach_;
};

// Points a program's table block at kPieceTableBinding; false when the
// program has no such block.
bool bindTableBlock(GLuint program);

// Binds the table at kPieceTableBinding for the life of the object and puts
// back what was bound there (and on the generic uniform buffer target).
class ScopedTableBinding {
 public:
  explicit ScopedTableBinding(const PieceTable& table);
  ~ScopedTableBinding();
  ScopedTableBinding(const ScopedTableBinding&) = delete;
  ScopedTableBinding& operator=(const ScopedTableBinding&) = delete;

 private:
  GLint previousGeneric_ = 0;
  GLint previousIndexed_ = 0;
  GLint64 previousStart_ = 0;
  GLint64 previousSize_ = 0;
};

}  // namespace kiln::debris
