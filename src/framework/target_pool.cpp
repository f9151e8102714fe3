#include "framework/target_pool.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "ffgl/ffglex.h"
#include "ffgl/handle_check.h"
#include "ffgl/shared_cache.h"
#include "platform/platform.h"

namespace kiln::framework {

struct PooledTarget {
  platform::GLContextHandle context = nullptr;
  int width = 0;
  int height = 0;
  GLenum format = GL_RGBA8;
  int32_t refs = 1;
  ffglex::FFGLFBO target;
};

namespace {

// Created on first use; destroyed with the library, when every instance has
// released its targets, so no GL object is touched from static destruction
// and nothing is left behind by an unload. Its lock lets instances render
// from several host threads.
ffglex::SharedCache<PooledTarget>& pool() {
  static ffglex::SharedCache<PooledTarget> instance;
  return instance;
}

// A listed target's context, size, format and names never change.
bool fits(const PooledTarget& t, int width, int height) {
  return t.width == width && t.height == height && t.format == GL_RGBA8 && t.target.IsValid();
}

// Drops one reference; the last one releases the target's GL objects.
void releaseReference(PooledTarget* t) {
  if (std::unique_ptr<PooledTarget> last = pool().drop(t)) last->target.Release();
}

}  // namespace

TargetPoolSlot::~TargetPoolSlot() {
  if (target_ != nullptr) ffglex::ReportLiveHandle("TargetPoolSlot");
}

bool TargetPoolSlot::acquire(int width, int height) {
  platform::GLContextHandle context = platform::currentGLContext();
  if (target_ != nullptr && target_->context == context && fits(*target_, width, height))
    return true;

  release();
  if (width <= 0 || height <= 0) return false;
  // A context is current on one thread at a time, so no other thread makes
  // a target of this context between the search and the creation.
  target_ = pool().share(context, [&](const PooledTarget& t) { return fits(t, width, height); });
  if (target_ != nullptr) return true;

  auto created = std::make_unique<PooledTarget>();
  created->context = context;
  created->width = width;
  created->height = height;
  if (!created->target.Create(width, height, GL_RGBA8)) {
    created->target.Release();
    return false;
  }
  target_ = pool().add(std::move(created));
  return true;
}

void TargetPoolSlot::release() {
  if (target_ == nullptr) return;
  releaseReference(target_);
  target_ = nullptr;
}

GLuint TargetPoolSlot::framebuffer() const { return target_ ? target_->target.GetGLID() : 0; }
GLuint TargetPoolSlot::texture() const { return target_ ? target_->target.GetTextureID() : 0; }
int TargetPoolSlot::width() const { return target_ ? target_->width : 0; }
int TargetPoolSlot::height() const { return target_ ? target_->height : 0; }

int TargetPoolSlot::shareCount() const { return target_ ? pool().references(*target_) : 0; }

size_t pooledTargetCount() { return pool().size(); }

}  // namespace kiln::framework
