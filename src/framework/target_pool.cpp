#include "framework/target_pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ffgl/ffglex.h"
#include "platform/platform.h"

namespace kiln::framework {

struct PooledTarget {
  platform::GLContextHandle context = nullptr;
  int width = 0;
  int height = 0;
  GLenum format = GL_RGBA8;
  int32_t references = 0;
  ffglex::FFGLFBO target;
};

namespace {

// Created on first use; destroyed with the library, when it holds only plain
// pointers (every instance has released its targets by then), so no GL object
// is touched from static destruction and nothing is left behind by an unload.
// The lock lets instances render from several host threads; it is never held
// together with any other lock.
struct Pool {
  std::mutex mutex;
  std::vector<PooledTarget*> targets;
};

Pool& pool() {
  static Pool instance;
  return instance;
}

bool fits(const PooledTarget& t, platform::GLContextHandle context, int width, int height) {
  return t.context == context && t.width == width && t.height == height && t.format == GL_RGBA8 &&
         t.target.IsValid();
}

// Drops one reference; the caller holds the pool lock.
void dropReference(Pool& p, PooledTarget* t) {
  if (--t->references > 0) return;
  p.targets.erase(std::remove(p.targets.begin(), p.targets.end(), t), p.targets.end());
  t->target.Release();
  delete t;
}

}  // namespace

bool TargetPoolSlot::acquire(int width, int height) {
  platform::GLContextHandle context = platform::currentGLContext();
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (target != nullptr && fits(*target, context, width, height)) return true;

  if (target != nullptr) {
    dropReference(p, target);
    target = nullptr;
  }
  if (width <= 0 || height <= 0) return false;
  for (PooledTarget* t : p.targets) {
    if (fits(*t, context, width, height)) {
      ++t->references;
      target = t;
      return true;
    }
  }

  auto* created = new PooledTarget;
  created->context = context;
  created->width = width;
  created->height = height;
  created->references = 1;
  if (!created->target.Create(width, height, GL_RGBA8)) {
    created->target.Release();
    delete created;
    return false;
  }
  p.targets.push_back(created);
  target = created;
  return true;
}

void TargetPoolSlot::release() {
  if (target == nullptr) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  dropReference(p, target);
  target = nullptr;
}

GLuint TargetPoolSlot::framebuffer() const { return target ? target->target.GetGLID() : 0; }
GLuint TargetPoolSlot::texture() const { return target ? target->target.GetTextureID() : 0; }
int TargetPoolSlot::width() const { return target ? target->width : 0; }
int TargetPoolSlot::height() const { return target ? target->height : 0; }

int TargetPoolSlot::shareCount() const {
  if (target == nullptr) return 0;
  std::lock_guard<std::mutex> lock(pool().mutex);
  return target->references;
}

size_t pooledTargetCount() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  return p.targets.size();
}

}  // namespace kiln::framework
