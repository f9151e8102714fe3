// What rendered frames are laid over before they are written: nothing (the
// plugin's transparency is kept), a flat colour, a checkerboard, a picture
// file, or a dark stage drawn here (the default, so that a preview shows the
// effect as it looks in a show).
#pragma once

#include <cstdint>
#include <string>

#include "host/core/image.h"

namespace kiln::host {

struct BackgroundChoice {
  enum class Kind { kNone, kStage, kColor, kChecker, kPicture };
  Kind kind = Kind::kStage;
  uint8_t red = 0, green = 0, blue = 0;  // kColor
  std::string path;                      // kPicture
};

// "none", "stage", "checker", a colour ("#RRGGBB", "RRGGBB" or one of black,
// white, gray/grey, red, green, blue), or else a picture file's path (read
// by makeBackground). False with a reason for a '#' text that is no colour.
bool parseBackground(const std::string& text, BackgroundChoice& out, std::string* error);

// The opaque premultiplied background of the given size; an empty picture
// for kNone. False with a reason when a picture file cannot be read.
bool makeBackground(const BackgroundChoice& choice, int width, int height, Image& out,
                    std::string* error);

// Lays the premultiplied `frame` over `background` (same size; nothing
// happens when the background is empty).
void composite(Image& frame, const Image& background);

}  // namespace kiln::host
