/*
 * Runs a small probe effect off screen and measures what it draws. A probe is opened at a size,
 * which builds a float render target and starts the effect; each frame then uploads a picture and
 * draws it into that target at a given time, and the result is read back as raw floats or as an
 * 8-bit picture. The free functions work on those results: the shift figures expect the floats of
 * the shift look, the piece count the picture of the letter look. Opening, drawing, reading and
 * closing need a current GL context.
 */
#include "tools/field_probe.h"

#include <algorithm>
#include <cmath>

namespace kiln::tools {
namespace {

// The applied shift in output pixels: the wrapper samples the effect at
// fxUV = fxUV0 - shift.
const char* const kShiftSource =
    "\nvoid main()\n{\n"
    "    vec2 d = (fxUV0 - fxUV) / maxUV * resolution;\n"
    "    fragColor = vec4(d, 0.0, 1.0);\n"
    "}\n";

// A ring with stripes across it (the textured letter), and the input over it,
// both read at the effect's position.
const char* const kLetterSource =
    "\nvoid main()\n{\n"
    "    vec2 p = i_uv / maxUV;\n"
    "    float aspect = resolution.x / resolution.y;\n"
    "    float d = length(vec2((p.x - 0.5) * aspect, p.y - 0.5));\n"
    "    float ring = step(abs(d - 0.3), 0.045);\n"
    "    float stripe = 0.6 + 0.4 * step(0.5, fract(p.x * 24.0));\n"
    "    vec4 letter = vec4(0.0, stripe, 0.0, 1.0) * ring;\n"
    "    vec4 c = texture(inputTexture, i_uv);\n"
    "    fragColor = c + letter * (1.0 - c.a);\n"
    "}\n";

}  // namespace

ProbeEffect::ProbeEffect(ProbeLook look) {
  registerEffect(look == ProbeLook::kShift ? kShiftSource : kLetterSource, false, 0, 0);
}

void ProbeEffect::set(const char* name, float value) {
  GetParam(std::string(name))->SetFloat(value);
}

// Does not call close(): the owner does that while the GL context is still current.
FieldProbe::~FieldProbe() = default;

// After a failure the texture and framebuffer stay allocated until close() or the next open(), and
// frame() refuses to draw.
bool FieldProbe::open(int w, int h) {
  close();
  width = w;
  height = h;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Float texels keep negative shifts and shifts above 1, which an 8-bit target would clamp.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) return false;
  const FFGLViewportStruct viewport{0, 0, static_cast<FFGLuint>(w), static_cast<FFGLuint>(h)};
  opened = fx.InitGL(&viewport) == FF_SUCCESS;
  return opened;
}

bool FieldProbe::frame(const host::Image& picture, double seconds) {
  if (!opened || !input.upload(picture)) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  static const GLfloat kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glClearBufferfv(GL_COLOR, 0, kClear);
  FFGLTextureStruct t = input.ffgl();
  FFGLTextureStruct* inputs[] = {&t};
  // Names the probe's framebuffer as the host's, the one the effect has to leave its final image
  // in.
  ProcessOpenGLStruct record{1, inputs, framebuffer};
  fx.SetTime(seconds);
  const bool drawn = fx.ProcessOpenGL(&record) == FF_SUCCESS;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return drawn;
}

std::vector<float> FieldProbe::readOutput() const {
  std::vector<float> out(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, out.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return out;
}

host::Image FieldProbe::readPicture() const {
  const std::vector<float> f = readOutput();
  host::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        // GL rows count from the bottom and picture rows from the top: with height 4, picture row
        // 0 reads GL row 3.
        const float v = f[(static_cast<size_t>(height - 1 - y) * width + x) * 4 + ch];
        image.pixel(x, y)[ch] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      }
  return image;
}

void FieldProbe::close() {
  if (opened) fx.DeInitGL();
  opened = false;
  input.release();
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  if (texture != 0) glDeleteTextures(1, &texture);
  // Zeroed handles keep a second close() from deleting them again.
  framebuffer = texture = 0;
}

ShiftFigures shiftFigures(const std::vector<float>& rgba, int width, int height) {
  ShiftFigures f;
  f.gradient.assign(static_cast<size_t>(width) * height, 0.0f);
  auto s = [&](int x, int y, int axis) {
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + axis];
  };
  // Forward differences need a right and an upper neighbour, so the last column and row keep
  // gradient 0.
  for (int y = 0; y + 1 < height; ++y)
    for (int x = 0; x + 1 < width; ++x) {
      // The effect is sampled at x - s(x): its Jacobian is I - grad s.
      const double sxx = s(x + 1, y, 0) - s(x, y, 0), sxy = s(x, y + 1, 0) - s(x, y, 0);
      const double syx = s(x + 1, y, 1) - s(x, y, 1), syy = s(x, y + 1, 1) - s(x, y, 1);
      const double det = (1.0 - sxx) * (1.0 - syy) - sxy * syx;
      // At or below zero the sampled position stands still or runs backwards. A shift growing 0.5
      // a pixel in x alone gives 0.5, a stretch; one growing 1.2 gives -0.2, a fold.
      if (det <= 0.0) ++f.folded;
      const double g = std::max({std::abs(sxx), std::abs(sxy), std::abs(syx), std::abs(syy)});
      f.gradient[static_cast<size_t>(y) * width + x] = static_cast<float>(g);
      f.maxGradient = std::max(f.maxGradient, g);
    }
  return f;
}

// Counts the groups of letter-coloured pixels that touch by their sides, not corners, and hold at
// least minPixels.
int letterPieces(const host::Image& picture, int minPixels) {
  const int w = picture.width, h = picture.height;
  std::vector<int> label(static_cast<size_t>(w) * h, -1);
  auto isLetter = [&](int x, int y) {
    const uint8_t* p = picture.pixel(x, y);
    // The letter's stripes are green at 0.6 and 1.0, so 153 and 255, with no red or blue.
    return p[0] < 26 && p[1] > 100 && p[2] < 26;
  };
  int pieces = 0;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (label[static_cast<size_t>(y) * w + x] >= 0 || !isLetter(x, y)) continue;
      stack.push_back({x, y});
      label[static_cast<size_t>(y) * w + x] = pieces;
      int size = 0;
      while (!stack.empty()) {
        ++size;
        auto [cx, cy] = stack.back();
        stack.pop_back();
        const int nx[4] = {cx + 1, cx - 1, cx, cx}, ny[4] = {cy, cy, cy + 1, cy - 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
          int& l = label[static_cast<size_t>(ny[k]) * w + nx[k]];
          if (l >= 0 || !isLetter(nx[k], ny[k])) continue;
          // Labelled when pushed, not when popped, so that no pixel enters the stack twice and
          // size stays right.
          l = pieces;
          stack.push_back({nx[k], ny[k]});
        }
      }
      // A group that is too small leaves its number to the next one; that is harmless, as labels
      // are only tested for being set.
      if (size >= minPixels) ++pieces;
    }
  return pieces;
}

// Takes the values by copy because nth_element reorders them. The rank is rounded down without
// interpolation: of 5 values, p 0.9 gives 3.6 and so the fourth smallest. Expects p from 0 to 1.
double quantile(std::vector<float> values, double p) {
  if (values.empty()) return 0.0;
  const size_t k = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1)));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
  return values[k];
}

}  // namespace kiln::tools
