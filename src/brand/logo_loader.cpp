#include "brand/logo_loader.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/background_jobs.h"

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

void LogoLoader::start(const std::string& path, int64_t stamp) {
  drop();
  auto slot = std::make_shared<Slot>();
  slot->logo.path = path;
  slot->logo.stamp = stamp;
  slot_ = slot;
  kiln::text::runInBackground([slot] {
    if (!slot->dropped.load(std::memory_order_acquire)) {
      slot->logo = decodeLogo(slot->logo.path, slot->logo.stamp);
    }
    slot->ready.store(true, std::memory_order_release);
  });
}

bool LogoLoader::ready() const {
  return slot_ != nullptr && slot_->ready.load(std::memory_order_acquire);
}

void LogoLoader::drop() {
  if (slot_ != nullptr) slot_->dropped.store(true, std::memory_order_release);
  slot_.reset();
}

bool logoDecodesOnRenderThread() {
  static const bool sync = [] {
    const char* value = std::getenv("KILN_WORDPULSE_SYNC_LOGO");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return sync;
}

}  // namespace kiln::brand
