// Process-wide pool of shareable RGBA8 scratch targets, keyed by the current
// GL context and the size. Slots of equal size in one context refer to one
// reference-counted target, so scratch memory grows with the number of
// distinct sizes rather than with the number of instances.
#pragma once

#include <cstddef>

#include "ffgl/gl.h"

namespace kiln::framework {

struct PooledTarget;

// One user's reference into the pool. GL objects behind it are released only
// through release(); the destructor touches no GL object, so a slot that is
// destroyed while holding a target leaves its reference behind (and reports
// it, see ffgl/handle_check.h).
class TargetPoolSlot {
 public:
  TargetPoolSlot() = default;
  ~TargetPoolSlot();
  TargetPoolSlot(const TargetPoolSlot&) = delete;
  TargetPoolSlot& operator=(const TargetPoolSlot&) = delete;

  // Makes the slot refer to a valid width x height RGBA8 target of the
  // current GL context: keeps the present one when it fits, otherwise drops
  // it and joins an existing target or creates one. False (slot empty) when
  // no target can be made. Needs a current context.
  bool acquire(int width, int height);

  // Drops the slot's reference; the last reference releases the target's GL
  // objects. Needs the target's context current.
  void release();

  bool isEmpty() const { return target_ == nullptr; }
  GLuint framebuffer() const;
  GLuint texture() const;
  int width() const;
  int height() const;
  // Number of slots sharing this slot's target; 0 when empty.
  int shareCount() const;

 private:
  PooledTarget* target_ = nullptr;
};

// Pooled targets alive in all contexts; for tests and diagnostics.
size_t pooledTargetCount();

}  // namespace kiln::framework
