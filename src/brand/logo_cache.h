// Logo textures shared by every brand layer of the process that shows the
// same file (same path and stamp) in the same GL context. A record is
// reference-counted under the cache's mutex; decoding and uploading happen
// outside it. GL objects are made and deleted on the render thread only.
#pragma once

#include <cstdint>
#include <string>

#include "brand/logo_loader.h"
#include "ffgl/gl.h"
#include "ffgl/shared_cache.h"

namespace kiln::brand {

struct LogoTexture {
  void* context = nullptr;  // the GL context current when the record was made
  std::string path;         // resolved file; "" when none was found
  int64_t stamp = 0;        // fileStamp when it was read; 0 = no file
  GLuint texture = 0;       // the logo, or a 1 x 1 transparent texel after a failed load
  int32_t texHeight = 1;    // texture height in texels
  float aspect = 1.0f;      // width / height of the decoded picture, before reduction
  bool loaded = false;      // the picture was decoded and uploaded
  int32_t refs = 1;         // brand layers holding the record
};

// The process-wide list of records, created on first use and destroyed with
// the library (after every instance has dropped its records: it frees the
// list only, never a texture).
using LogoTextureCache = ffglex::SharedCache<LogoTexture>;

LogoTextureCache& logoTextureCache();

// Uploads premultiplied RGBA8 texels (top row first) to a new mipmapped
// texture on the logo unit (trilinear, clamped), unbinds it there and leaves the
// resting unit active. Saves and restores the unpack alignment.
GLuint uploadLogoTexture(const uint8_t* pixels, int width, int height);

// The shared record for (path, stamp) in the current GL context, with one
// more reference; null when there is none.
LogoTexture* shareLogo(const std::string& path, int64_t stamp);

// The texture half of a logo refresh, in the current GL context, from a file
// decoded earlier (on any thread): the shared record for its path and stamp
// when one was made meanwhile, else a new one uploaded from the picture (no
// picture gives the 1 x 1 transparent texture with loaded false). Never null.
LogoTexture* installLogo(const DecodedLogo& decoded);

// Drops the holder's reference and sets `logo` to null. The last holder
// frees the record and deletes its texture; the texture is deleted only
// when the record's own context is current, since a texture name means
// nothing in another context.
void releaseLogo(LogoTexture*& logo);

}  // namespace kiln::brand
