// CPU reference of one debris simulation step for one piece, in 32-bit
// floats with the GPU program's order of operations, and a bilinear sampler
// with clamp-to-edge standing in for the field textures.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "debris/materials.h"

namespace kiln::debris::testing {

using Vec4 = std::array<float, 4>;

// One piece: the four state texels s0..s3.
struct Piece {
  // Channels in order: s0 position and velocity; s1 life, gravity, angle, spin; s2 size, phase,
  // spawned flag, life scale; s3 depth, depth speed, tilt, tilt speed. Positions and velocities
  // are in fractions of the picture, so x must be multiplied by the aspect before it can be
  // compared with y.
  Vec4 s0{}, s1{}, s2{}, s3{};
  float life() const { return s1[0]; }
  // Set only by the step that gives birth; the next step starts the flag from 0 again.
  bool spawned() const { return s2[2] > 0.5f; }
};

// A float picture with GL's linear filtering and clamp-to-edge; rows bottom first.
struct Grid {
  int width = 0;
  int height = 0;
  std::vector<Vec4> texels;

  Grid(int w, int h, const std::function<Vec4(float u, float v)>& at)
      : width(w), height(h), texels(static_cast<size_t>(w) * h) {
    // Evaluates the function at texel centres, so sampling there returns the given value.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        texels[static_cast<size_t>(y) * w + x] = at((x + 0.5f) / w, (y + 0.5f) / h);
  }
  const Vec4& texel(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return texels[static_cast<size_t>(y) * width + x];
  }
  Vec4 sample(float u, float v) const {
    // Texel centres lie at half-integers: with width 4, u = 0.5 gives x = 1.5, an even mix of
    // texels 1 and 2.
    const float x = u * width - 0.5f, y = v * height - 0.5f;
    // Floor matters left of the first centre: u = 0 gives x = -0.5 and x0 = -1, where a cast alone
    // would give 0 and a negative weight.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    Vec4 out{};
    for (int c = 0; c < 4; ++c) {
      const float a = texel(x0, y0)[c] * (1 - fx) + texel(x0 + 1, y0)[c] * fx;
      const float b = texel(x0, y0 + 1)[c] * (1 - fx) + texel(x0 + 1, y0 + 1)[c] * fx;
      out[c] = a * (1 - fy) + b * fy;
    }
    return out;
  }
};

// What the simulation reads besides the state.
struct SimInputs {
  const Grid* field = nullptr;   // r mask, g soft, b wide
  const Grid* phys = nullptr;    // rg body velocity
  const Grid* motion = nullptr;  // r history; null = no motion field
  const Grid* source = nullptr;  // the effect's picture (alpha read)
  float dt = 1.0f / 60.0f;
  float amount = 0.35f;
  float inertia = 1.0f;
  float seed = 1.0f;
  float aspect = 1.0f;
  float collide = 1.0f;  // "Collide"
  float ground = 1.0f;   // "Ground"
  Material m{};
};

inline float fract(float x) { return x - std::floor(x); }

// The hash h(ax x, ay y) of the debris programs. A constant factor of an
// argument is folded into the hash's own constant first, as the GPU compiler
// does with the product of two constants, so that both draw the same numbers
// (the hash is chaotic: one rounding step apart gives another number).
inline float hash(float x, float y, float ax = 1.0f, float ay = 1.0f) {
  // The parentheses fix the rounding; multiplying x by ax first can yield a different draw.
  float px = fract(x * (ax * 123.34f)), py = fract(y * (ay * 456.21f));
  const float d = px * (px + 45.32f) + py * (py + 45.32f);
  px += d;
  py += d;
  return fract(px * py);
}

inline float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// A living piece flies, collides and ages; a free slot may spawn. The two are exclusive, so a
// piece that dies in this step leaves its slot empty until a later one.
inline Piece stepPiece(int i, const Piece& in, const SimInputs& u) {
  const Material& m = u.m;
  const float fi = static_cast<float>(i);
  const float aspect = u.aspect, dt = u.dt;
  const float mCollide = u.collide * m.mCollide;
  float px = in.s0[0], py = in.s0[1], vx = in.s0[2], vy = in.s0[3];
  float life = in.s1[0], grav = in.s1[1], angle = in.s1[2], spin = in.s1[3];
  float size = in.s2[0], phase = in.s2[1], spawned = 0.0f;
  // Empty slots hold 0 here, and life is later divided by this scale.
  float lifeScale = in.s2[3] > 0.1f ? in.s2[3] : 1.0f;
  float z = in.s3[0], vz = in.s3[1], tilt = in.s3[2], tiltSpeed = in.s3[3];
  const float sizeMid = 0.5f * (m.mSizeMin + m.mSizeMax);

  auto wideGradient = [&](float x, float y, float& gx, float& gy) {
    // A plain difference, not divided by the distance, since callers use only its direction. It
    // points into the body, so the outward normal is its negative.
    const float e = 0.004f;
    gx = u.field->sample(x + e, y)[2] - u.field->sample(x - e, y)[2];
    gy = u.field->sample(x, y + e)[2] - u.field->sample(x, y - e)[2];
  };

  if (life > 0.0f) {
    // Larger pieces keep their speed longer. The clamp keeps tau positive for size 0.
    const float tau = m.mTau * std::clamp(size / std::max(sizeMid, 1e-4f), 0.35f, 2.8f);
    const float k = std::exp(-dt / tau);
    const float gy = -grav * tau;
    // The exact solution for linear drag toward the terminal speed gy. Position comes first
    // because it needs the velocity from before the decay.
    px = px + (vx - 0.0f) * tau * (1.0f - k);
    py = py + gy * dt + (vy - gy) * tau * (1.0f - k);
    vx = vx * k;
    vy = gy + (vy - gy) * k;

    // The square root keeps the spread independent of frame rate: four steps of 1/60 s each kick
    // half as hard as one of 1/15 s, and their variances add up to the same.
    const float t = m.mTurb * std::sqrt(dt) * 4.0f;
    vx += (hash(fi, u.seed) - 0.5f) * t / aspect;
    vy += (hash(u.seed, fi + 5.0f) - 0.5f) * t;

    // Pieces are born on the silhouette, so the short grace period keeps a newborn from colliding
    // at once with the body it left.
    const float age = (1.0f - life) * m.mLife;
    if (mCollide > 0.0f && age > 0.08f && std::abs(z) < 0.28f &&
        u.field->sample(px, py)[0] > 0.5f) {
      float gx, gyy;
      wideGradient(px, py, gx, gyy);
      // Dividing by the aspect turns the gradient into picture heights, so that the normal is
      // right on screen.
      const float gPx = gx / aspect, gPy = gyy;
      const float gLen = std::hypot(gPx, gPy);
      if (gLen > 1e-6f) {
        const float nx = -gPx / gLen, ny = -gPy / gLen;
        const Vec4 body = u.phys->sample(px, py);
        const float bPx = 1.6f * body[0] * aspect, bPy = 1.6f * body[1];
        float vrx = vx * aspect - bPx, vry = vy - bPy;
        const float vn = vrx * nx + vry * ny;
        // Only a piece approaching relative to the moving body bounces; one already leaving keeps
        // its velocity but is still pushed out.
        if (vn < 0.0f) {
          const float vtx = vrx - vn * nx, vty = vry - vn * ny;
          const float r = m.mRest * mCollide, f = m.mFric * mCollide;
          vrx = -r * vn * nx + vtx * (1.0f - f);
          vry = -r * vn * ny + vty * (1.0f - f);
          spin += (vtx * ny - vty * nx) * 40.0f * f;
          tiltSpeed += std::abs(vn) * 6.0f * f;
          vx = (bPx + vrx) / aspect;
          vy = bPy + vry;
        }
        // At least 0.004 times mCollide, growing with depth: a soft value of 1 adds 0.015.
        const float push =
            (std::max((u.field->sample(px, py)[1] - 0.5f) * 0.03f, 0.0f) + 0.004f) * mCollide;
        px += nx / aspect * push;
        py += ny * push;
      }
    }

    // The gravity test exempts rising gas and the lightest pieces.
    if (u.ground > 0.5f && mCollide > 0.0f && grav > 0.05f) {
      const float fy = 0.03f + 0.5f * size;
      if (py < fy) {
        py = fy;
        if (vy < 0.0f) {
          vy = -vy * m.mRest;
          // Cuts off ever smaller rebounds so that the piece comes to rest.
          if (vy < 0.06f) vy = 0.0f;
          vx *= 1.0f - 0.7f * m.mFric;
          spin *= 0.4f;
          tiltSpeed *= 0.3f;
        }
        vx *= std::exp(-6.0f * dt * m.mFric);
        // Eases a quarter of the way to the nearest multiple of pi, so a piece settles flat: 0.5
        // becomes 0.375.
        tilt += (3.14159f * std::floor(tilt / 3.14159f + 0.5f) - tilt) * 0.25f;
      }
    }

    if (mCollide > 0.0f) {
      // The velocity test leaves alone a piece outside that is already coming back.
      if (px < 0.0f && vx < 0.0f) {
        px = 0.0f;
        vx = -vx * m.mRest;
      }
      if (px > 1.0f && vx > 0.0f) {
        px = 1.0f;
        vx = -vx * m.mRest;
      }
    }

    vz *= k;
    z = std::clamp(z + vz * dt, -1.1f, 3.0f);
    angle += spin * dt;
    spin *= std::exp(-dt / 1.5f);
    tilt += tiltSpeed * dt;
    tiltSpeed *= std::exp(-dt / 2.0f);

    // Life runs from 1 to 0 over mLife * lifeScale seconds.
    life -= dt / (m.mLife * lifeScale);
    if (px <= -0.2f || px >= 1.2f || py <= -0.2f || py >= 1.35f) life = 0.0f;
  } else if (hash(fi, u.seed) < std::min(u.amount * 0.6f * m.mSpawn, 0.95f)) {
    // The first candidate to pass every test wins; if all 24 fail, the slot stays free.
    for (int kc = 0; kc < 24; ++kc) {
      const float fk = static_cast<float>(kc);
      const float cx = hash(1.37f * fi + fk, u.seed, 1.0f, 1.1f);
      const float cy = hash(2.11f * fk + fi, 1.7f * u.seed + 3.0f);
      const Vec4 body = u.phys->sample(cx, cy);
      const float bvx = 1.6f * body[0], bvy = 1.6f * body[1];
      const float spd = std::hypot(bvx * aspect, bvy);
      // Is 1 where the wide mask is 0.5 and falls off to both sides; the 0.35 cutoff admits values
      // from 0.175 to 0.825.
      const float edge = 1.0f - 2.0f * std::abs(u.field->sample(cx, cy)[2] - 0.5f);
      const float motion = u.motion ? u.motion->sample(cx, cy)[0] : 1.0f;
      if (edge < 0.35f || motion < 0.3f || u.source->sample(cx, cy)[3] < 0.6f) continue;

      float gx, gyy;
      wideGradient(cx, cy, gx, gyy);
      const float gLen = std::hypot(gx, gyy);
      const float nx = gLen > 1e-5f ? -gx / gLen : 0.0f, ny = gLen > 1e-5f ? -gyy / gLen : 0.0f;

      const bool drip = m.mDrip > 0.0f && ny < -0.55f && spd < 0.15f;
      if (spd < 0.15f && !drip) continue;
      // The draw does not depend on the candidate, so a slot refused here cannot drip from any
      // other candidate in this step.
      if (drip && hash(fi + 3.0f, u.seed, 1.0f, 2.3f) > 0.25f) continue;

      const float hh[4] = {hash(fi, u.seed + 7.0f), hash(fi + 9.0f, u.seed),
                           hash(u.seed, fi, 1.0f, 3.0f), hash(u.seed, fi + 11.0f, 0.7f)};
      const float strong = smoothstep(0.15f, 1.2f, spd);

      px = cx;
      py = cy;
      const float ix = bvx * m.mInherit * u.inertia, iy = bvy * m.mInherit * u.inertia;
      if (drip) {
        vx = 0.0f;
        vy = -0.05f;
        vz = 0.0f;
      } else {
        const float pop = m.mPop * (0.6f + 0.8f * hh[2]) * (0.5f + strong) * u.inertia;
        vx = ix + nx * pop / aspect + (hh[0] - 0.5f) * (0.14f / aspect) * (0.5f + strong);
        vy = iy + ny * pop + (hh[1] - 0.5f) * 0.14f * (0.5f + strong);
        vz = (hh[3] - 0.5f) * 2.0f * (1.8f * m.mPop + 0.15f) * (0.4f + strong) * u.inertia;
      }
      z = 0.0f;
      life = 1.0f;
      // A small non-negative mG is replaced by a range of 0.02 to 0.14; other values, negative
      // ones included, vary by 20 percent either way.
      grav = (m.mG >= 0.0f && m.mG < 0.5f) ? 0.02f + 0.12f * hh[0] : m.mG * (0.8f + 0.4f * hh[0]);
      angle = 0.0f;
      spin = (hh[1] - 0.5f) * 2.0f * m.mSpin * (0.5f + strong);
      tilt = 0.0f;
      tiltSpeed = (hh[2] - 0.5f) * 2.0f * (1.2f * m.mSpin + 0.4f) * (0.4f + strong);

      const float target = m.mSizeBy >= 0.0f ? m.mSizeMax : m.mSizeMin;
      // The sign of mSizeBy picks the end of the size range, its magnitude how far a fast body
      // pulls the size there.
      const float mid = sizeMid + (target - sizeMid) * (strong * std::abs(m.mSizeBy));
      size = mid * (0.65f + 0.7f * hh[2]) * std::exp((hh[3] - 0.5f) * 1.9f);
      size = std::clamp(size, 0.4f * m.mSizeMin, 2.0f * m.mSizeMax);

      const float mass = std::clamp(size / std::max(sizeMid, 1e-4f), 0.4f, 2.5f);
      if (!drip) {
        const float lag = 0.7f + 0.6f * fract(5.3f * hh[1]);
        // Heavier pieces get less of the burst, while the inherited part varies separately by 0.7
        // to 1.3. Hence ix and iy are taken out first.
        vx = (vx - ix) / std::sqrt(mass) + ix * lag;
        vy = (vy - iy) / std::sqrt(mass) + iy * lag;
      }
      lifeScale = 0.6f + 0.8f * fract(7.31f * hh[0] + hh[3]);
      phase = 97.0f * hh[0];
      spawned = 1.0f;
      break;
    }
  }

  Piece out;
  out.s0 = {px, py, vx, vy};
  out.s1 = {std::max(life, 0.0f), grav, angle, spin};
  out.s2 = {size, phase, spawned, lifeScale};
  out.s3 = {z, vz, tilt, tiltSpeed};
  return out;
}

}  // namespace kiln::debris::testing
