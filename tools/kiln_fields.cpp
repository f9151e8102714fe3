// kiln-fields: a look at the inertia fields from outside the plugin. Drives a
// probe effect over the built-in performer (or a disc that starts and stops)
// and prints the figures of the shift the wrapper applied: pixels where the
// sampling map folds over, the 99th percentile and the largest spatial
// derivative of the shift, and for the disc the shift at each frame. With
// --png it also writes one frame's fields as heat maps side by side:
// |body velocity|, acceleration and displacement as the wrapper's shift sees
// them, the applied shift, and the picture of a striped ring behind the
// performer. Not a test and not part of the plugin.
//
//   kiln-fields [--size WxH] [--fps N] [--frames N] [--inertia X]
//               [--disc] [--png FILE] [--png-frame N]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/gl_context.h"
#include "host/media/image_io.h"
#include "host/media/performer.h"
#include "tools/field_probe.h"

namespace {

using kiln::host::Image;
using kiln::tools::FieldProbe;
using kiln::tools::ProbeLook;

struct Options {
  int width = 640, height = 360;
  double fps = 30.0;
  int frames = 30;
  float inertia = 1.0f;
  bool disc = false;
  std::string png;
  int pngFrame = -1;  // default: the last frame
};

// The performer from 0.3 s on, when the arms swing fastest and the body sways.
Image performerAt(const Options& o, int n) {
  return kiln::host::renderPerformer(o.width, o.height, 0.3 + n / o.fps);
}

// A grey disc of radius 0.12 h at mid height: still for 6 frames, then
// moving right by width / 53 (12 px at 640) per frame for 16 frames, then
// still again.
double discCentre(const Options& o, int n) {
  const double step = o.width / 53.3;
  const int moving = std::clamp(n - 6, 0, 16);
  return 0.25 * o.width + step * moving;
}

Image discAt(const Options& o, int n) {
  Image image(o.width, o.height);
  const double cx = discCentre(o, n), cy = 0.5 * o.height, r = 0.12 * o.height;
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double a = std::clamp(r + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      uint8_t* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(160 * a));
      p[3] = static_cast<uint8_t>(std::lround(255 * a));
    }
  return image;
}

Image pictureAt(const Options& o, int n) { return o.disc ? discAt(o, n) : performerAt(o, n); }

std::vector<float> readTarget(const ffglex::FFGLFBO& t) {
  std::vector<float> out(static_cast<size_t>(t.GetWidth()) * t.GetHeight() * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.GetGLID());
  glReadPixels(0, 0, t.GetWidth(), t.GetHeight(), GL_RGBA, GL_FLOAT, out.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return out;
}

// Black - red - yellow - white for 0 .. 1.
void heat(double v, uint8_t* p) {
  v = std::clamp(v, 0.0, 1.0);
  const double r = std::clamp(3.0 * v, 0.0, 1.0), g = std::clamp(3.0 * v - 1.0, 0.0, 1.0),
               b = std::clamp(3.0 * v - 2.0, 0.0, 1.0);
  p[0] = static_cast<uint8_t>(std::lround(255 * r));
  p[1] = static_cast<uint8_t>(std::lround(255 * g));
  p[2] = static_cast<uint8_t>(std::lround(255 * b));
  p[3] = 255;
}

// A panel of pw x ph from a field of w x h values (rows bottom first),
// sampled at the nearest value, as a heat map of value / scale.
void drawPanel(Image& out, int left, int pw, int ph, const std::vector<float>& values, int w, int h,
               double scale) {
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const int sx = std::min(w - 1, x * w / pw);
      const int sy = std::min(h - 1, (ph - 1 - y) * h / ph);
      heat(values[static_cast<size_t>(sy) * w + sx] / scale, out.pixel(left + x, y));
    }
}

// The body spring's state: displacement, spring velocity, mean velocity,
// acceleration (one value for the whole picture). False for an effect
// without the generic inertia shift, which has no body spring; the panels
// then show the per-texel spring of the physics field, as the wrapper used
// before the body spring existed.
bool bodySpringState(const kiln::framework::FXBase& fx, float state[8]) {
  const ffglex::FFGLFBO& t = fx.bodySpringPass().latest();
  if (!t.IsValid()) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.GetGLID());
  glReadPixels(0, 0, 2, 1, GL_RGBA, GL_FLOAT, state);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return true;
}

struct Run {
  std::vector<long> folded;
  std::vector<float> gradients;  // every pixel of every frame
  double maxGradient = 0.0;
  std::vector<double> discShift;  // shift x at the disc's centre row, px
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--size" && more) {
      std::sscanf(argv[++i], "%dx%d", &o.width, &o.height);
    } else if (a == "--fps" && more) {
      o.fps = std::atof(argv[++i]);
    } else if (a == "--frames" && more) {
      o.frames = std::atoi(argv[++i]);
    } else if (a == "--inertia" && more) {
      o.inertia = static_cast<float>(std::atof(argv[++i]));
    } else if (a == "--disc") {
      o.disc = true;
    } else if (a == "--png" && more) {
      o.png = argv[++i];
    } else if (a == "--png-frame" && more) {
      o.pngFrame = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: kiln-fields [--size WxH] [--fps N] [--frames N] [--inertia X] "
                   "[--disc] [--png FILE] [--png-frame N]\n");
      return 2;
    }
  }
  if (o.width < 16 || o.height < 16 || o.fps <= 0.0 || o.frames < 1) {
    std::fprintf(stderr, "kiln-fields: bad size, rate or frame count\n");
    return 2;
  }
  if (o.pngFrame < 0 || o.pngFrame >= o.frames) o.pngFrame = o.frames - 1;

  std::string error;
  auto context = kiln::host::GLContext::create(&error);
  if (!context) {
    std::fprintf(stderr, "kiln-fields: no GL context: %s\n", error.c_str());
    return 1;
  }

  FieldProbe shift(ProbeLook::kShift), letter(ProbeLook::kLetter);
  if (!shift.open(o.width, o.height) || !letter.open(o.width, o.height)) {
    std::fprintf(stderr, "kiln-fields: the probe effects did not initialise\n");
    return 1;
  }
  shift.fx.set("Inertia", o.inertia);
  letter.fx.set("Inertia", o.inertia);

  const int pw = 240, ph = std::max(16, 240 * o.height / o.width);
  Image sheet(5 * pw, ph);
  Run run;
  std::vector<float> previousVelocity;
  const double dt = 1.0 / o.fps;
  for (int n = 0; n < o.frames; ++n) {
    const Image picture = pictureAt(o, n);
    const double t = 10.0 + n * dt;
    if (!shift.frame(picture, t) || !letter.frame(picture, t)) {
      std::fprintf(stderr, "kiln-fields: frame %d failed\n", n);
      return 1;
    }
    const std::vector<float> out = shift.readOutput();
    const kiln::tools::ShiftFigures f = kiln::tools::shiftFigures(out, o.width, o.height);
    run.folded.push_back(f.folded);
    run.gradients.insert(run.gradients.end(), f.gradient.begin(), f.gradient.end());
    run.maxGradient = std::max(run.maxGradient, f.maxGradient);
    if (o.disc) {
      const int x = static_cast<int>(discCentre(o, n)), y = o.height / 2;
      run.discShift.push_back(out[(static_cast<size_t>(y) * o.width + x) * 4]);
    }

    const ffglex::FFGLFBO& phys = shift.fx.physicsFieldPass().latest();
    const std::vector<float> field = readTarget(phys);
    const int fw = phys.GetWidth(), fh = phys.GetHeight();
    std::vector<float> speed(static_cast<size_t>(fw) * fh), acc(speed.size()), disp(speed.size());
    float state[8] = {};
    const bool body = bodySpringState(shift.fx, state);
    for (size_t i = 0; i < speed.size(); ++i) {
      const float vx = field[i * 4], vy = field[i * 4 + 1];
      speed[i] = std::hypot(vx, vy);
      if (body) {
        acc[i] = std::hypot(state[6], state[7]);
        disp[i] = std::hypot(state[0], state[1]);
      } else {
        const float px = previousVelocity.empty() ? 0.0f : previousVelocity[i * 4];
        const float py = previousVelocity.empty() ? 0.0f : previousVelocity[i * 4 + 1];
        acc[i] = std::hypot(std::clamp((vx - px) / static_cast<float>(dt), -6.0f, 6.0f),
                            std::clamp((vy - py) / static_cast<float>(dt), -6.0f, 6.0f));
        disp[i] = std::hypot(field[i * 4 + 2], field[i * 4 + 3]);
      }
    }
    previousVelocity = field;

    if (!o.png.empty() && n == o.pngFrame) {
      std::vector<float> applied(static_cast<size_t>(o.width) * o.height);
      for (size_t i = 0; i < applied.size(); ++i)
        applied[i] = std::hypot(out[i * 4], out[i * 4 + 1]);
      drawPanel(sheet, 0, pw, ph, speed, fw, fh, 1.5);       // uv per second
      drawPanel(sheet, pw, pw, ph, acc, fw, fh, 8.5);        // uv per second squared
      drawPanel(sheet, 2 * pw, pw, ph, disp, fw, fh, 0.03);  // uv
      drawPanel(sheet, 3 * pw, pw, ph, applied, o.width, o.height, 0.02 * o.width);  // px
      const Image look = letter.readPicture();
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
          const uint8_t* s = look.pixel(std::min(o.width - 1, x * o.width / pw),
                                        std::min(o.height - 1, y * o.height / ph));
          uint8_t* d = sheet.pixel(4 * pw + x, y);
          for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(s[ch] + (255 - s[3]) / 4);
          d[3] = 255;
        }
    }
  }

  long foldedSum = 0, foldedMax = 0;
  for (long f : run.folded) {
    foldedSum += f;
    foldedMax = std::max(foldedMax, f);
  }
  std::printf("size %dx%d, %.0f fps, %d frames, Inertia %.2f, %s\n", o.width, o.height, o.fps,
              o.frames, o.inertia, o.disc ? "disc" : "performer");
  std::printf("folded pixels per frame: mean %.0f, max %ld\n",
              static_cast<double>(foldedSum) / o.frames, foldedMax);
  std::printf("shift gradient px/px: 99th percentile %.3f, max %.3f\n",
              kiln::tools::quantile(run.gradients, 0.99), run.maxGradient);
  if (o.disc) {
    std::printf("shift at the disc centre, px per frame:");
    for (double s : run.discShift) std::printf(" %.1f", s);
    std::printf("\n");
  }
  if (!o.png.empty()) {
    if (!kiln::host::writePng(o.png, sheet, &error)) {
      std::fprintf(stderr, "kiln-fields: %s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s (frame %d)\n", o.png.c_str(), o.pngFrame);
  }
  shift.close();
  letter.close();
  return 0;
}
