// Resampling pictures to another size: an input picture fitted into the
// output, a background picture filling it, thumbnails for a contact sheet.
#pragma once

#include <optional>
#include <string>

#include "host/core/image.h"

namespace kiln::host {

enum class FitMode {
  kFit,      // the whole picture, aspect kept, transparent bars around it
  kFill,     // covers the output, aspect kept, the overflow cropped evenly
  kStretch,  // the whole picture on the whole output, aspect not kept
};

// "fit", "fill" or "stretch"; nothing for any other word.
std::optional<FitMode> parseFitMode(const std::string& text);

// The premultiplied `picture` resampled to width x height as `mode` says.
// Shrinking averages the covered source pixels; enlarging is bilinear.
Image fitPicture(const Image& picture, int width, int height, FitMode mode);

}  // namespace kiln::host
