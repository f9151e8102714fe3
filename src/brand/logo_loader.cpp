/*
 * Turns a path and stamp into a picture ready for upload, or into a fault without a picture when
 * reading fails.
 */
#include "brand/logo_loader.h"

#include "ffgl/clock.h"
#include "platform/platform.h"

namespace kiln::brand {

DecodedLogo decodeLogo(const std::string& path, int64_t stamp) {
  DecodedLogo out;
  out.path = path;
  out.stamp = stamp;
  if (stamp == 0) return out;
  std::optional<Picture> picture = readPicture(path, &out.fault);
  if (picture) {
    out.aspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);
    out.picture = reduceAndPremultiply(*picture);
  }
  return out;
}

// The argument refers to logo's own path, which stays intact because the result is built apart and
// assigned afterwards.
void decodeInPlace(DecodedLogo& logo) { logo = decodeLogo(logo.path, logo.stamp); }

bool logoDecodesOnRenderThread() {
  static const bool sync =
      platform::getEnv("KILN_WORDPULSE_SYNC_LOGO") == "1" || ffglqs::OfflineRenderEnabled();
  return sync;
}

}  // namespace kiln::brand
