// Logo files read and decoded on the process's background thread, so that a
// large or slow picture never holds up a frame (a BackgroundResult: a job
// dropped before it starts reads nothing). Only the render thread calls the
// loader; the texture is made there too, from the result (logo_cache.h). No
// GL here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "brand/logo_picture.h"
#include "text/background_jobs.h"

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

// decodeLogo of the file `logo` names, into `logo`: the work of a LogoLoader
// job, whose value starts with just the path and stamp.
void decodeInPlace(DecodedLogo& logo);
using LogoLoader = kiln::text::BackgroundResult<DecodedLogo>;

// Whether logo files are decoded on the render thread in the frame that asks
// for them, as an offline render that needs every frame exact wants: set by
// the environment variable KILN_WORDPULSE_SYNC_LOGO=1 or by FX_OFFLINE (any
// value), read once per process.
bool logoDecodesOnRenderThread();

}  // namespace kiln::brand
