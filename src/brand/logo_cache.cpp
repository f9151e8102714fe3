/*
 * Keeps logo textures as counted records tied to a GL context, so that layers showing the same
 * file use one upload. shareLogo looks for a live record, installLogo uploads a new one when there
 * is none, and releaseLogo gives a reference back. They ask for the current context themselves, so
 * the caller has to have the right one current.
 */
#include "brand/logo_cache.h"

#include <memory>
#include <utility>

#include "framework/main_pass_units.h"
#include "platform/platform.h"

namespace kiln::brand {

namespace {

GLuint uploadTransparentTexel() {
  const uint8_t clear[4] = {0, 0, 0, 0};
  return uploadLogoTexture(clear, 1, 1);
}

}  // namespace

LogoTextureCache& logoTextureCache() {
  static LogoTextureCache cache;
  return cache;
}

GLuint uploadLogoTexture(const uint8_t* pixels, int width, int height) {
  GLuint texture = 0;
  glActiveTexture(framework::unit::texture(framework::unit::kLogo));
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are tightly packed. Under an alignment of 8 left by the host, a 3-pixel row of 12 bytes
  // would be read as 16 and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  // The mipmap filter set below needs the full chain; without it the texture is incomplete and
  // does not sample as the picture.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(framework::unit::texture(ffglex::kRestingUnit));
  return texture;
}

LogoTexture* shareLogo(const std::string& path, int64_t stamp) {
  // A record whose texture is still a texture of the current context: one
  // GL query per candidate.
  return logoTextureCache().share(platform::currentGLContext(), [&](const LogoTexture& record) {
    // The GL query stands last, so it is made only for a record that matches in path and stamp.
    return record.path == path && record.stamp == stamp && record.texture != 0 &&
           glIsTexture(record.texture);
  });
}

LogoTexture* installLogo(const DecodedLogo& decoded) {
  LogoTexture* shared = shareLogo(decoded.path, decoded.stamp);
  if (shared != nullptr) return shared;

  auto record = std::make_unique<LogoTexture>();
  record->context = platform::currentGLContext();
  record->path = decoded.path;
  record->stamp = decoded.stamp;
  if (decoded.picture) {
    const Picture& reduced = *decoded.picture;
    record->texture = uploadLogoTexture(reduced.rgba.data(), reduced.width, reduced.height);
    record->texHeight = reduced.height;
    record->aspect = decoded.aspect;
    record->loaded = true;
  } else {
    // loaded stays false but the texture is not 0, so shareLogo finds this record too and other
    // layers need not decode the failed file again.
    record->texture = uploadTransparentTexel();
  }
  return logoTextureCache().add(std::move(record));
}

void releaseLogo(LogoTexture*& logo) {
  if (logo == nullptr) return;
  // The cache hands the record back only to the last holder; for the others this is null, and the
  // texture stays.
  const std::unique_ptr<LogoTexture> record = logoTextureCache().drop(logo);
  logo = nullptr;
  if (!record) return;
  if (record->texture != 0 && record->context == platform::currentGLContext()) {
    glDeleteTextures(1, &record->texture);
  }
}

}  // namespace kiln::brand
