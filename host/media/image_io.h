// PNG files to and from premultiplied pictures.
#pragma once

#include <string>

#include "host/core/image.h"

namespace kiln::host {

// Reads a PNG, JPEG, BMP, TGA or GIF picture (the formats stb_image is built
// with) as premultiplied RGBA8. False with a reason in *error when the file cannot be read.
bool readImage(const std::string& path, Image& out, std::string* error);

// Writes a premultiplied picture as a straight-alpha RGBA PNG.
bool writePng(const std::string& path, const Image& image, std::string* error);

// Straight to premultiplied and back, rounding to nearest. Unpremultiplying a
// pixel with alpha 0 gives transparent black.
void premultiply(Image& image);
void unpremultiply(Image& image);

}  // namespace kiln::host
