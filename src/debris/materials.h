// The ten debris material presets: one record per material with the
// physics of its pieces and their look, and the choice of preset from the
// "Material" entry.
#pragma once

namespace kiln::debris {

inline constexpr int kMaterialCount = 10;

// Field order is the uniform order of the debris programs; every field is
// the uniform of the same name, so the fields keep the GLSL's `m` prefix.
struct Material {
  float mG;         // gravity (uv/s^2 at terminal drag); below 0 rises
  float mTau;       // drag time constant, seconds
  float mInherit;   // share of the body's velocity a new piece takes
  float mPop;       // outward kick at birth
  float mSpin;      // spin at birth, rad/s
  float mFlutA;     // flutter amplitude (leaves)
  float mFlutW;     // flutter rate
  float mStretch;   // streak length per speed
  float mExpand;    // growth over life (smoke)
  float mTwinkle;   // brightness flicker
  float mAdditive;  // share of light added rather than covering
  float mLife;      // life span, seconds
  float mSizeMin;   // size range, picture heights
  float mSizeMax;
  float mSpawn;    // spawn rate factor
  float mDrip;     // 1 when still bodies drip from their underside
  float mQuant;    // 1 when pieces snap to a grid of their own size
  float mTurb;     // turbulence
  int mShape;      // 0 shard, 1 chip, 2 leaf, 3 droplet, 4 puff, 5 light, 6 spark, 7 grain, 8 pixel
  float mSizeBy;   // how violence moves the size towards mSizeMax (>= 0) or mSizeMin (< 0)
  float mRest;     // restitution of bounces
  float mFric;     // friction of bounces and sliding
  float mCollide;  // 1 when pieces collide with the body, the floor and the walls
};

// Shape families of the composite: shapes 0..7, and 8 for the square pixel
// that every other mShape value draws.
inline constexpr int kShapeFamilies = 9;
inline int shapeFamily(int mShape) {
  return mShape >= 0 && mShape < kShapeFamilies - 1 ? mShape : kShapeFamilies - 1;
}

// The presets in "Material" order: Fragment, Solid, Leaf Paper, Water,
// Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital.
const Material& material(int presetIndex);  // index clamped to 0..9

// "Material" entries: kNoneEntry draws no debris, kAutoEntry takes the
// effect's own preset and kFirstPresetEntry + i is preset i.
inline constexpr int kNoneEntry = 0;
inline constexpr int kAutoEntry = 1;
inline constexpr int kFirstPresetEntry = 2;

// Preset index for the rounded "Material" entry: 1 ("Auto") is the effect's
// own preset, 2..11 are presets 0..9; the result is clamped to 0..9. Entry 0
// ("None") draws no debris and never reaches this.
int presetIndexFor(int materialEntry, int effectPreset);

// Calls f(name, value) for every float field and fi(name, value) for mShape.
template <class F, class FI>
void forEachUniform(const Material& m, F f, FI fi) {
  f("mG", m.mG);
  f("mTau", m.mTau);
  f("mInherit", m.mInherit);
  f("mPop", m.mPop);
  f("mSpin", m.mSpin);
  f("mFlutA", m.mFlutA);
  f("mFlutW", m.mFlutW);
  f("mStretch", m.mStretch);
  f("mExpand", m.mExpand);
  f("mTwinkle", m.mTwinkle);
  f("mAdditive", m.mAdditive);
  f("mLife", m.mLife);
  f("mSizeMin", m.mSizeMin);
  f("mSizeMax", m.mSizeMax);
  f("mSpawn", m.mSpawn);
  f("mDrip", m.mDrip);
  f("mQuant", m.mQuant);
  f("mTurb", m.mTurb);
  fi("mShape", m.mShape);
  f("mSizeBy", m.mSizeBy);
  f("mRest", m.mRest);
  f("mFric", m.mFric);
  f("mCollide", m.mCollide);
}

}  // namespace kiln::debris
