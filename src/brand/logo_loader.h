// Logo files read and decoded on the process's background thread, so that a
// large or slow picture never holds up a frame. The job owns its result
// through a shared slot: a loader that drops the job, or is destroyed while
// it runs, is never touched by it, and a dropped job that has not started
// yet reads nothing. Only the render thread calls the loader; the texture is
// made there too, from the result (logo_cache.h). No GL here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "brand/logo_picture.h"

namespace kiln::brand {

// A logo file as the render thread uploads it.
struct DecodedLogo {
  std::string path;
  int64_t stamp = 0;               // 0 = no file: nothing is read
  std::optional<Picture> picture;  // reduced and premultiplied; nothing after a failure
  float aspect = 1.0f;             // width / height of the picture before reduction
  PictureFault fault = PictureFault::kNone;
};

// Reads, decodes and reduces the file (any thread).
DecodedLogo decodeLogo(const std::string& path, int64_t stamp);

class LogoLoader {
 public:
  LogoLoader() = default;
  LogoLoader(const LogoLoader&) = delete;
  LogoLoader& operator=(const LogoLoader&) = delete;
  ~LogoLoader() { drop(); }

  // Starts decoding the file on the background thread; an earlier job is
  // dropped.
  void start(const std::string& path, int64_t stamp);
  bool active() const { return slot_ != nullptr; }
  // The job finished; result() may be read until the next start or drop.
  bool ready() const;
  const DecodedLogo& result() const { return slot_->logo; }
  // Forgets the job (its result, if it still comes, is thrown away).
  void drop();

 private:
  struct Slot {
    std::atomic<bool> ready{false};
    std::atomic<bool> dropped{false};
    DecodedLogo logo;
  };
  std::shared_ptr<Slot> slot_;
};

// Whether logo files are decoded on the render thread in the frame that asks
// for them, as an offline render that needs every frame exact wants: set by
// the environment variable KILN_WORDPULSE_SYNC_LOGO=1, read once per process.
bool logoDecodesOnRenderThread();

}  // namespace kiln::brand
