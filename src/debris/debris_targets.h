// The debris state on the GPU: four 96 x 1 RGBA32F state pairs (one texel
// per piece) and the 384 x 256 RGBA8 atlas pair of snapshots, all sharing
// one index that names the latest member. Each member's four state textures
// are also attached, in order, to one framebuffer of its own, so that the
// simulation writes all four in one draw.
#pragma once

#include "ffgl/ffglex.h"

namespace kiln::debris {

inline constexpr int kPieceCount = 96;
inline constexpr int kStateTextureCount = 4;
// The atlas is a 12 x 8 grid of 32 x 32 tiles, one per piece.
inline constexpr int kAtlasColumns = 12;
inline constexpr int kAtlasRows = 8;
inline constexpr int kTileSize = 32;
inline constexpr int kAtlasWidth = kAtlasColumns * kTileSize;
inline constexpr int kAtlasHeight = kAtlasRows * kTileSize;
static_assert(kAtlasColumns * kAtlasRows == kPieceCount, "one atlas tile per piece");

class DebrisTargets {
 public:
  bool exist() const;
  // Makes, for member 0 and then member 1, the four state targets and the
  // atlas target, and the framebuffer of each member's four state textures;
  // clears all ten targets to transparent black (every slot free).
  // On any failure everything is released and the result is false. The
  // clears leave the viewport and the framebuffer bindings as they were.
  bool create();
  void release();

  // State texture k (0..3: s0Tex..s3Tex).
  const ffglex::FFGLFBO& latestState(int k) const { return states_[index_][k]; }
  const ffglex::FFGLFBO& nextState(int k) const { return states_[1 - index_][k]; }
  const ffglex::FFGLFBO& latestAtlas() const { return atlases_[index_]; }
  const ffglex::FFGLFBO& nextAtlas() const { return atlases_[1 - index_]; }
  // The framebuffer with the next member's state textures 0..3 on colour
  // attachments 0..3, all four drawn to.
  GLuint nextStateFramebuffer() const { return stateFramebuffers_[1 - index_]; }
  // After a full step: the members just written become the latest.
  void flip() { index_ = 1 - index_; }

 private:
  ffglex::FFGLFBO states_[2][kStateTextureCount];
  ffglex::FFGLFBO atlases_[2];
  GLuint stateFramebuffers_[2] = {0, 0};
  int index_ = 0;
};

}  // namespace kiln::debris
