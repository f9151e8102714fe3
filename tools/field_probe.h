// A small bench for looking at the inertia shift from outside the plugin: an
// FXBase effect with a chosen probe source, driven frame by frame at a chosen
// clock over a picture, drawing into a float framebuffer so that the shift it
// applied can be read back in output pixels. Used by the kiln-fields tool and
// by the field tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/fx_base.h"
#include "host/core/gl_surfaces.h"
#include "host/core/image.h"

namespace kiln::tools {

// What the probe effect draws.
enum class ProbeLook {
  kShift,   // r, g: the shift the wrapper applied, in output pixels (x right, y up)
  kLetter,  // a striped green ring behind the input, both at the shifted position
};

class ProbeEffect : public framework::FXBase {
 public:
  explicit ProbeEffect(ProbeLook look);
  void set(const char* name, float value);
};

// One probe effect with its host side: an input texture and an RGBA32F
// framebuffer as the host's. Needs a current GL context.
class FieldProbe {
 public:
  explicit FieldProbe(ProbeLook look) : fx(look) {}
  ~FieldProbe();
  bool open(int width, int height);
  // One frame at the given host time over the picture (the output's size).
  bool frame(const host::Image& picture, double seconds);
  void close();

  // The last frame, rows bottom first, four floats per pixel.
  std::vector<float> readOutput() const;
  // The last frame as an 8-bit picture, rows top first.
  host::Image readPicture() const;

  ProbeEffect fx;
  int width = 0, height = 0;

 private:
  host::InputTexture input;
  unsigned framebuffer = 0, texture = 0;
  bool opened = false;
};

// Figures of one frame's shift field (two floats per pixel, x then y, in
// output pixels, rows bottom first).
struct ShiftFigures {
  long folded = 0;              // pixels where the sampling map turns over
  double maxGradient = 0.0;     // largest partial derivative, px per px
  std::vector<float> gradient;  // per pixel: largest |partial derivative|
};
ShiftFigures shiftFigures(const std::vector<float>& rgba, int width, int height);

// Connected pieces (4-neighbour) of the ring's visible pixels in a letter
// frame, counting only pieces of at least minPixels (slivers where an edge
// just touches the ring come and go with sub-pixel sampling).
int letterPieces(const host::Image& picture, int minPixels = 1);

// A p-quantile (0..1) of the values.
double quantile(std::vector<float> values, double p);

}  // namespace kiln::tools
