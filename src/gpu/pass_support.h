// What every offscreen GL pass shares (the field passes and the debris
// simulation alike): compiling a pass program over the quad vertex stage,
// texture-unit binding with unit 1 as the resting active unit, drawing into a
// target with the framebuffer bindings saved and restored, and the ping-pong
// pair.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "ffgl/bindings.h"
#include "ffgl/ffglex.h"
#include "ffgl/program.h"

namespace kiln::gpu {

// The texture unit left active after any binding on another unit (the same
// one the texture bindings rest on).
using ffglex::kRestingUnit;

// Compiles a pass program: the pass-through quad vertex stage and the given
// fragment text. False (logged, program empty) on a compile or link error.
bool compilePass(ffglex::FFGLShader& program, const char* fragment);
// The same with `defines` placed right after the fragment text's first line
// (its #version line).
bool compilePass(ffglex::FFGLShader& program, const char* fragment, const char* defines);

struct UnitBinding {
  int unit;
  GLuint texture;
};

// Binds 2D textures on their units, then makes the resting unit active.
void bindUnits(std::initializer_list<UnitBinding> bindings);
// Unbinds the 2D textures of the units, then makes the resting unit active.
void unbindUnits(std::initializer_list<int> units);

// Draws the quad into the target's framebuffer with a viewport of the
// target's size; the previous draw and read framebuffer bindings are put
// back afterwards (the viewport is not).
void drawInto(const ffglex::FFGLFBO& target, const ffglex::FFGLScreenQuad& quad);
// The same into a framebuffer of several attachments, all width x height.
void drawInto(GLuint framebuffer, int width, int height, const ffglex::FFGLScreenQuad& quad);

// Clears the target to transparent black, bindings saved and restored as above.
void clearTarget(const ffglex::FFGLFBO& target);

// Pixel-store and read-colour settings that would shift, pad, reorder or
// clamp rows read into memory or a pack buffer, set to their defaults (rows
// packed at 4-byte alignment) for the life of the object and then put back:
// a host may leave any of them changed.
class ScopedPlainPack {
 public:
  ScopedPlainPack();
  ~ScopedPlainPack();
  ScopedPlainPack(const ScopedPlainPack&) = delete;
  ScopedPlainPack& operator=(const ScopedPlainPack&) = delete;

 private:
  static constexpr size_t kCount = 6;
  GLint previous_[kCount] = {};
};

// Two targets of one size and format; a pass reads the latest member and
// writes the other, then flips.
class PingPong {
 public:
  // Releases both members and makes them again; on any failure both end up
  // released and the result is false.
  bool create(int width, int height, GLenum internalFormat);
  void release();
  bool exists() const { return members_[0].IsValid() && members_[1].IsValid(); }

  const ffglex::FFGLFBO& latest() const { return members_[index_]; }
  const ffglex::FFGLFBO& next() const { return members_[1 - index_]; }
  const ffglex::FFGLFBO& member(int i) const { return members_[i & 1]; }
  void flip() { index_ = 1 - index_; }

 private:
  ffglex::FFGLFBO members_[2];
  int index_ = 0;
};

}  // namespace kiln::gpu
