/*
 * Turns a background setting given as text into a picture and lays it behind a rendered frame.
 * parseBackground classifies the text as a choice without opening a file, makeBackground turns
 * that choice into pixels at the requested size, and composite adds those pixels wherever the
 * frame is not opaque. An image that cannot be read is therefore reported by makeBackground, not
 * by the parser. Nothing is kept between calls.
 */
#include "host/media/background.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/media/image_io.h"
#include "host/media/picture_fit.h"

namespace kiln::host {
namespace {

// Works on its own copy of the text, so the caller's string keeps its '#'. The '#' is optional,
// and out is written only once all six digits have passed.
bool parseHexColour(std::string text, BackgroundChoice& out) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() != 6) return false;
  // stoul would also accept a sign or an 0x prefix, so every character is checked first: "0x1234"
  // has six characters but fails on the 'x'.
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  const unsigned long value = std::stoul(text, nullptr, 16);
  // The casts keep the low eight bits: FF8000 gives 255, 128, 0.
  out.red = static_cast<uint8_t>(value >> 16);
  out.green = static_cast<uint8_t>(value >> 8);
  out.blue = static_cast<uint8_t>(value);
  return true;
}

// Clamping comes before the cast, which would otherwise wrap 300 to 44.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// A dark blue-violet wash, darker towards the floor, with a soft spotlight
// above the middle and a faint floor glow, lightly dithered so that it does
// not band.
Image stage(int width, int height) {
  Image out(width, height);
  const double aspect = static_cast<double>(width) / height;
  for (int y = 0; y < height; ++y) {
    const double v = (y + 0.5) / height;
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width;
      // Scaling by the aspect ratio keeps the glow's shape the same on wide and narrow frames.
      const double dx = (u - 0.5) * aspect, dy = v - 0.32;
      const double spot = std::exp(-(dx * dx / 0.10 + dy * dy / 0.16));
      const double fx = (u - 0.5) * aspect, fy = (v - 0.95) * 3.0;
      const double floorGlow = std::exp(-(fx * fx / 0.3 + fy * fy / 0.2));
      const double wash = 1.0 - 0.55 * v;
      // Ordered dither of a quarter level.
      const double dither = (((x & 1) ^ (y & 1)) * 2 + (y & 1)) / 4.0 - 0.375;
      uint8_t* p = out.pixel(x, y);
      p[0] = toByte(14 * wash + 46 * spot + 18 * floorGlow + dither);
      p[1] = toByte(12 * wash + 30 * spot + 10 * floorGlow + dither);
      p[2] = toByte(30 * wash + 70 * spot + 26 * floorGlow + dither);
      p[3] = 255;
    }
  }
  return out;
}

Image checker(int width, int height) {
  Image out(width, height);
  // Squares scale with height, 45 pixels at 1080. The minimum of 4 also keeps the divisions below
  // from dividing by zero.
  const int square = std::max(4, static_cast<int>(std::lround(height / 24.0)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v = ((x / square + y / square) & 1) ? 102 : 153;
      uint8_t* p = out.pixel(x, y);
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return out;
}

}  // namespace

bool parseBackground(const std::string& text, BackgroundChoice& out, std::string* error) {
  out = BackgroundChoice();
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    uint8_t r, g, b;
  };
  static const Named kNamed[] = {{"black", 0, 0, 0},      {"white", 255, 255, 255},
                                 {"gray", 128, 128, 128}, {"grey", 128, 128, 128},
                                 {"red", 255, 0, 0},      {"green", 0, 255, 0},
                                 {"blue", 0, 0, 255}};
  if (lower == "none") {
    out.kind = BackgroundChoice::Kind::kNone;
  } else if (lower == "stage") {
    out.kind = BackgroundChoice::Kind::kStage;
  } else if (lower == "checker") {
    out.kind = BackgroundChoice::Kind::kChecker;
  } else if (parseHexColour(text, out)) {
    out.kind = BackgroundChoice::Kind::kColor;
  } else if (!text.empty() && text[0] == '#') {
    if (error) *error = "bad background colour " + text + " (expected #RRGGBB)";
    return false;
  } else {
    for (const Named& n : kNamed) {
      if (lower == n.name) {
        out.kind = BackgroundChoice::Kind::kColor;
        out.red = n.r;
        out.green = n.g;
        out.blue = n.b;
        return true;
      }
    }
    out.kind = BackgroundChoice::Kind::kPicture;
    // The path keeps its original case, since only the copy was lowered. Empty text also ends up
    // here.
    out.path = text;
  }
  return true;
}

bool makeBackground(const BackgroundChoice& choice, int width, int height, Image& out,
                    std::string* error) {
  switch (choice.kind) {
    case BackgroundChoice::Kind::kNone:
      // composite leaves the frame alone when given an empty background.
      out = Image();
      return true;
    case BackgroundChoice::Kind::kStage:
      out = stage(width, height);
      return true;
    case BackgroundChoice::Kind::kChecker:
      out = checker(width, height);
      return true;
    case BackgroundChoice::Kind::kColor:
      out = Image(width, height);
      for (size_t i = 0; i < out.rgba.size(); i += 4) {
        out.rgba[i] = choice.red;
        out.rgba[i + 1] = choice.green;
        out.rgba[i + 2] = choice.blue;
        out.rgba[i + 3] = 255;
      }
      return true;
    case BackgroundChoice::Kind::kPicture: {
      Image picture;
      std::string reason;
      if (!readImage(choice.path, picture, &reason)) {
        if (error) *error = "background: " + reason;
        return false;
      }
      out = fitPicture(picture, width, height, FitMode::kFill);
      // A background is opaque: what the picture leaves transparent is black.
      for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
      return true;
    }
  }
  return true;
}

// Frame colours are added unscaled, so they must already be multiplied by their alpha. A
// background of another size is ignored, not stretched.
void composite(Image& frame, const Image& background) {
  if (background.empty() || background.width != frame.width || background.height != frame.height) {
    return;
  }
  for (size_t i = 0; i < frame.rgba.size(); i += 4) {
    // Taken before the inner loop, which overwrites alpha last.
    const unsigned keep = 255u - frame.rgba[i + 3];
    for (size_t c = 0; c < 4; ++c) {
      // Adding 127 rounds to nearest. With alpha 128, keep is 127, so a background of 200 adds 100
      // and a frame value of 60 becomes 160.
      const unsigned sum = frame.rgba[i + c] + (background.rgba[i + c] * keep + 127) / 255;
      frame.rgba[i + c] = static_cast<uint8_t>(std::min(sum, 255u));
    }
  }
}

}  // namespace kiln::host
