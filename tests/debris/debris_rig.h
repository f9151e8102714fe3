// A debris system on llvmpipe with everything around it under the test's
// control: field textures from CPU grids (linear filtering, as the real
// fields have), an RGBA8 source picture, state uploaded and read back
// directly, and an RGBA32F output so that the composite's values are seen
// unclamped.
#pragma once

#include <cmath>
#include <vector>

#include "debris/debris_system.h"
#include "gl_support.h"
#include "sim_reference.h"

namespace kiln::debris::testing {

// The latest state of all pieces, written or read directly.
void writeState(const DebrisTargets& targets, const std::vector<Piece>& pieces);
std::vector<Piece> readState(const DebrisTargets& targets);

class DebrisRig {
 public:
  // Programs, state and targets for a w x h source and output. The output
  // viewport may sit at (viewX, viewY) inside a larger target, as a host's
  // viewport may; output() returns the viewport's texels only.
  void setUp(int w, int h, int viewX = 0, int viewY = 0);
  void tearDown();

  // Field, physics and (optional) motion textures from CPU grids.
  void setFields(const Grid& field, const Grid& phys, const Grid* motion);
  // The effect's picture (premultiplied), stored as RGBA8; sourceGrid()
  // returns what the GPU holds.
  void setSource(const Grid& picture);
  const Grid& sourceGrid() const { return source_; }

  void setState(const std::vector<Piece>& pieces);
  std::vector<Piece> state() const;
  // Atlas tile of piece i filled with one premultiplied colour.
  void setTile(int piece, const Vec4& colour);
  // The latest atlas, rows bottom first.
  std::vector<Vec4> atlas() const;

  // One step: the frame's textures are filled in; the composite goes to the
  // RGBA32F output.
  void step(DebrisFrame frame);
  // `frame` with the rig's source, field, physics and motion textures, as
  // step() hands it to the system.
  DebrisFrame withTextures(DebrisFrame frame) const;
  std::vector<Vec4> output() const;
  Vec4 outputAt(float u, float v) const;

  DebrisSystem& system() { return debris_; }
  GLuint sourceTexture() const { return sourceTarget_.GetTextureID(); }
  const ffglex::FFGLScreenQuad& quad() const { return screenQuad_; }
  int width() const { return w_; }
  int height() const { return h_; }
  bool hasMotion() const { return motionTexture_ != 0; }

 private:
  DebrisSystem debris_;
  ffglex::FFGLScreenQuad screenQuad_;
  ffglex::FFGLFBO sourceTarget_;
  ffglex::FFGLFBO out_;
  Grid source_{1, 1, [](float, float) { return Vec4{}; }};
  GLuint fieldTexture_ = 0, physTexture_ = 0, motionTexture_ = 0;
  int w_ = 0, h_ = 0;
  int viewX_ = 0, viewY_ = 0;
};

// Number of texels that are not a valid premultiplied colour (a NaN or
// infinite component, alpha outside 0..1, a colour channel outside 0..alpha).
inline int invalidPremultiplied(const std::vector<Vec4>& texels) {
  int bad = 0;
  for (const Vec4& t : texels) {
    bool ok = std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]) &&
              std::isfinite(t[3]) && t[3] >= 0.0f && t[3] <= 1.0f;
    for (int c = 0; ok && c < 3; ++c) ok = t[c] >= 0.0f && t[c] <= t[3];
    bad += !ok;
  }
  return bad;
}

// Reference inputs for one step the rig ran with `frame` and `seed`.
inline SimInputs inputsFor(const DebrisRig& rig, const DebrisFrame& frame, const Grid& field,
                           const Grid& phys, const Grid* motion, float seed) {
  SimInputs u;
  u.field = &field;
  u.phys = &phys;
  u.motion = motion;
  u.source = &rig.sourceGrid();
  u.dt = frame.dt;
  u.amount = frame.amount;
  u.inertia = frame.inertia;
  u.seed = seed;
  u.aspect = static_cast<float>(rig.width()) / static_cast<float>(rig.height());
  u.collide = frame.collide;
  u.ground = frame.ground;
  u.m = material(presetIndexFor(frame.materialEntry, frame.effectPreset));
  return u;
}

// Inputs of a performer-like body at step n: an upright ellipse swaying across the
// frame, its wide mask 0.5 on the silhouette, swinging body velocity.
struct SwayingBody {
  float cx, cy, vx, vy;
  explicit SwayingBody(int n)
      : cx(0.5f + 0.2f * std::sin(0.7f * n)),
        cy(0.45f),
        vx(1.4f * std::cos(0.7f * n)),
        vy(0.6f * std::sin(1.3f * n)) {}
  // Signed distance-like measure: 0 on the silhouette, negative inside.
  float edge(float u, float v) const {
    const float dx = (u - cx) / 0.22f, dy = (v - cy) / 0.38f;
    return std::sqrt(dx * dx + dy * dy) - 1.0f;
  }
  Grid field() const {
    return Grid(48, 27, [this](float u, float v) {
      const float e = edge(u, v);
      return Vec4{e < 0.0f ? 1.0f : 0.0f, 1.0f - smoothstep(-0.3f, 0.3f, e),
                  0.5f - 0.5f * std::clamp(e / 0.6f, -1.0f, 1.0f), 0.5f};
    });
  }
  Grid velocity() const {
    return Grid(12, 8, [this](float u, float v) {
      const float inside = 1.0f - smoothstep(-0.2f, 0.4f, edge(u, v));
      return Vec4{vx * inside, vy * inside, 0.0f, 0.0f};
    });
  }
  Grid motion() const {
    return Grid(24, 14, [this](float u, float v) {
      return Vec4{1.0f - smoothstep(0.0f, 0.5f, std::abs(edge(u, v))), 0.0f, 0.0f, 0.0f};
    });
  }
  Grid picture(int w, int h) const {
    return Grid(w, h, [this](float u, float v) {
      const float a = 1.0f - smoothstep(0.2f, 0.5f, edge(u, v));
      return Vec4{0.8f * a, 0.5f * u * a, 0.3f * v * a, a};
    });
  }
};

// Seed of the n-th step of a fresh system (n from 1).
inline float seedOfStep(int n) { return static_cast<float>(n % 9973) * 0.61803f + 1.0f; }

}  // namespace kiln::debris::testing
