/*
 * Draws an animated figure out of six flat-coloured capsules. pose() turns the time into joint
 * positions and limb angles, then renderPerformer() measures each pixel centre against the
 * capsules and blends those that cover it in list order. Nothing is kept between calls, so frames
 * can be rendered in any order.
 */
#include "host/media/performer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kiln::host {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y;
};

// A capsule (a disc when both ends coincide) in pixels, with a flat colour.
struct Shape {
  Vec a, b;
  double radius;
  double red, green, blue;
};

// Signed distance to the edge, negative inside. Clamping t measures points beyond an end to the
// round cap: for an axis from (0,0) to (10,0) with radius 2, point (13,4) has t 1.3, cut to 1, and
// distance 5 - 2 = 3.
double capsuleDistance(const Shape& s, double px, double py) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double len2 = dx * dx + dy * dy;
  // The head has both ends in one place; the test avoids dividing by zero there.
  double t = len2 > 0 ? ((px - s.a.x) * dx + (py - s.a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double cx = s.a.x + t * dx - px, cy = s.a.y + t * dy - py;
  return std::sqrt(cx * cx + cy * cy) - s.radius;
}

// Limbs and body in back-to-front order, in units of the picture height.
std::vector<Shape> pose(int width, int height, double t) {
  const double h = height;
  // The body sways once in 4 seconds and the limbs swing once in 1.25, so the whole motion repeats
  // after 20.
  const double sway = 0.12 * std::sin(2 * kPi * 0.25 * t);
  const double lean = 0.08 * std::sin(2 * kPi * 0.25 * t);
  const double swing = std::sin(2 * kPi * 0.8 * t);
  const Vec hip{width / 2.0 + sway * h, 0.58 * h};
  const Vec neck{hip.x + std::sin(lean) * 0.25 * h, hip.y - std::cos(lean) * 0.25 * h};
  // y grows downwards, so angle 0 points straight down and kPi straight up.
  const auto at = [](Vec from, double angle, double length) {
    return Vec{from.x + std::sin(angle) * length, from.y + std::cos(angle) * length};
  };
  const Vec headCentre = at(neck, kPi + lean, 0.12 * h);
  const Vec leftShoulder{neck.x - 0.07 * h, neck.y + 0.02 * h};
  const Vec rightShoulder{neck.x + 0.07 * h, neck.y + 0.02 * h};
  const Vec leftHip{hip.x - 0.045 * h, hip.y};
  const Vec rightHip{hip.x + 0.045 * h, hip.y};
  const double skin[3] = {0.90, 0.74, 0.62}, shirt[3] = {0.80, 0.22, 0.24},
               trousers[3] = {0.18, 0.27, 0.62};
  const auto shape = [](Vec a, Vec b, double radius, const double* c) {
    return Shape{a, b, radius, c[0], c[1], c[2]};
  };
  // The order matters: the shirt hides the tops of the legs, and arms and head lie over it.
  return {
      shape(leftHip, at(leftHip, -0.15 + 0.35 * swing, 0.30 * h), 0.045 * h, trousers),
      shape(rightHip, at(rightHip, 0.15 - 0.35 * swing, 0.30 * h), 0.045 * h, trousers),
      shape(hip, neck, 0.085 * h, shirt),
      shape(leftShoulder, at(leftShoulder, -0.35 - 0.6 * swing, 0.24 * h), 0.03 * h, skin),
      shape(rightShoulder, at(rightShoulder, 0.35 - 0.6 * swing, 0.24 * h), 0.03 * h, skin),
      shape(headCentre, headCentre, 0.075 * h, skin),
  };
}

}  // namespace

Image renderPerformer(int width, int height, double timeSeconds) {
  Image image(std::max(width, 0), std::max(height, 0));
  if (image.empty()) return image;
  const std::vector<Shape> shapes = pose(width, height, timeSeconds);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied, composited front over back
      for (const Shape& s : shapes) {
        // A centre on the edge gives 0.5; half a pixel inside gives 1, half a pixel outside 0.
        const double coverage = std::clamp(0.5 - capsuleDistance(s, x + 0.5, y + 0.5), 0.0, 1.0);
        if (coverage <= 0) continue;
        r = s.red * coverage + r * (1 - coverage);
        g = s.green * coverage + g * (1 - coverage);
        b = s.blue * coverage + b * (1 - coverage);
        // Colour channels are at most 1, so r, g and b never exceed a.
        a = coverage + a * (1 - coverage);
      }
      uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<uint8_t>(std::lround(r * 255));
      p[1] = static_cast<uint8_t>(std::lround(g * 255));
      p[2] = static_cast<uint8_t>(std::lround(b * 255));
      p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return image;
}

}  // namespace kiln::host
