#include "brand/logo_cache.h"

#include <algorithm>
#include <memory>

#include "framework/main_pass_units.h"
#include "platform/platform.h"

namespace kiln::brand {

namespace {

GLuint uploadTransparentTexel() {
  const uint8_t clear[4] = {0, 0, 0, 0};
  return uploadLogoTexture(clear, 1, 1);
}

}  // namespace

LogoTexture* LogoTextureCache::share(void* context, const std::string& path, int64_t stamp) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (LogoTexture* record : records_) {
    if (record->context == context && record->path == path && record->stamp == stamp &&
        record->texture != 0 && glIsTexture(record->texture)) {
      ++record->refs;
      return record;
    }
  }
  return nullptr;
}

void LogoTextureCache::add(LogoTexture* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(record);
}

bool LogoTextureCache::drop(LogoTexture* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--record->refs > 0) return false;
  const auto it = std::find(records_.begin(), records_.end(), record);
  if (it != records_.end()) records_.erase(it);
  return true;
}

size_t LogoTextureCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

LogoTextureCache& logoTextureCache() {
  static LogoTextureCache* cache = new LogoTextureCache();  // outlives every instance
  return *cache;
}

GLuint uploadLogoTexture(const uint8_t* pixels, int width, int height) {
  GLuint texture = 0;
  glActiveTexture(framework::unit::texture(framework::unit::kLogo));
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(framework::unit::texture(fields::kRestingUnit));
  return texture;
}

LogoTexture* acquireLogo(const std::string& path, int64_t stamp) {
  void* context = platform::currentGLContext();
  if (LogoTexture* shared = logoTextureCache().share(context, path, stamp)) return shared;

  auto record = std::make_unique<LogoTexture>();
  record->context = context;
  record->path = path;
  record->stamp = stamp;
  std::optional<Picture> picture;
  if (stamp != 0) picture = readPicture(path);
  if (picture) {
    const Picture reduced = reduceAndPremultiply(*picture);
    record->texture = uploadLogoTexture(reduced.rgba.data(), reduced.width, reduced.height);
    record->texHeight = reduced.height;
    record->aspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);
    record->loaded = true;
  } else {
    record->texture = uploadTransparentTexel();
  }
  logoTextureCache().add(record.get());
  return record.release();
}

void releaseLogo(LogoTexture*& logo) {
  if (logo == nullptr) return;
  LogoTexture* record = logo;
  logo = nullptr;
  if (!logoTextureCache().drop(record)) return;
  if (record->texture != 0 && record->context == platform::currentGLContext()) {
    glDeleteTextures(1, &record->texture);
  }
  delete record;
}

}  // namespace kiln::brand
