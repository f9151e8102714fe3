// The debris simulation on llvmpipe against the CPU reference of one step:
// living pieces under drag and gravity, floor, walls, body and margins, and
// new pieces spawning on the silhouette; spawn rates per material, drips of
// a still body, "Auto" and extreme settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "debris_rig.h"

namespace kiln::debris::testing {
namespace {

// Each test puts the rig into a known state, steps the simulation, and reads back the four state
// texels of every slot. Fields and piece state go in first, then rig.step runs one frame. Where a
// test compares with the CPU, inputsFor and seedOfStep rebuild that step's inputs from the step
// counter, and stepPiece computes the expected piece. Other tests count births against a rate, or
// compare two rigs or two ways of splitting time. The fields are simple ramps and constants, so
// the expected normal, speed and spawn decision follow by hand.
constexpr int kW = 64;
constexpr int kH = 36;  // aspect 16:9
constexpr float kAspect = static_cast<float>(kW) / kH;

enum Entry {
  // Menu positions, not preset indices: kAuto comes first, so preset 0 is kFragment and preset 5
  // is kGasFire, an offset of two. The values must stay consecutive and in menu order.
  kAuto = 1,
  kFragment = 2,
  kSolid,
  kLeaf,
  kWater,
  kViscous,
  kGasFire,
  kLight,
  kSparks,
  kSandDust,
  kDigital
};

// Serves as mask and as motion history alike, since zero fails the threshold of either.
Vec4 zero(float, float) { return Vec4{}; }

// The body everywhere, its wide mask rising along x (an edge facing left)
// or along y (an underside), constant body velocity.
Grid bodyField(bool alongY) {
  // The wide value stays between 0.3 and 0.7, so the edge measure 1 - 2 * |wide - 0.5| is at least
  // 0.6 and passes the 0.35 cutoff everywhere. The mask of 1 also puts every position inside the
  // body for collisions.
  return Grid(32, 32, [alongY](float u, float v) {
    return Vec4{1.0f, 0.5f, 0.3f + 0.4f * (alongY ? v : u), 0.5f};
  });
}
Grid bodyVelocity(float vx, float vy) {
  // The step scales these values by 1.6 and the x part by the aspect as well: 0.4 along x becomes
  // 0.64, then about 1.14 picture heights per second, far above the 0.15 that counts as moving.
  return Grid(8, 8, [=](float, float) { return Vec4{vx, vy, 0.0f, 0.0f}; });
}
// Besides having no mask to hit, a wide value of 0 gives an edge measure of 0, so no candidate can
// spawn on it.
Grid emptyField() { return Grid(8, 8, zero); }

// Value-initialised pieces have life 0, which is what marks a slot as free.
std::vector<Piece> freeSlots() { return std::vector<Piece>(kPieceCount); }

// A living piece in free flight.
Piece flying(float x, float y, float vx, float vy, float gravity, float size, float life = 0.8f) {
  Piece p;
  p.s0 = {x, y, vx, vy};
  // The age used for body hits is (1 - life) * mLife, so the default life of 0.8 makes the piece
  // old enough to collide only if the material's mLife is above 0.4. A life close to 1 would
  // switch body collisions off.
  p.s1 = {life, gravity, 0.3f, 2.0f};
  p.s2 = {size, 12.0f, 0.0f, 1.0f};
  // Depth 0.1 lies within the 0.28 band in which a piece can touch the body. The nonzero depth
  // speed, tilt and tilt speed make the comparison cover those channels too.
  p.s3 = {0.1f, 0.2f, 0.5f, 1.0f};
  return p;
}

void expectPieceNear(const Piece& gpu, const Piece& cpu, float tol, const std::string& what) {
  // Pointers to the texels let one loop walk all sixteen channels and name the failing one.
  const Vec4* g[4] = {&gpu.s0, &gpu.s1, &gpu.s2, &gpu.s3};
  const Vec4* c[4] = {&cpu.s0, &cpu.s1, &cpu.s2, &cpu.s3};
  // The tolerance is absolute near zero and relative for large values: with tol 2e-4, an expected
  // 9 allows an error of 2e-3. A tol of 0 demands equal values.
  for (int k = 0; k < 4; ++k)
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_NEAR((*g[k])[ch], (*c[k])[ch], tol * (1.0f + std::abs((*c[k])[ch])))
          << what << ": s" << k << "[" << ch << "]";
}

class GlDebrisSim : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    rig.setUp(kW, kH);
    // Alpha 1 passes the 0.6 threshold for spawning, so the picture never rejects a candidate.
    rig.setSource(Grid(4, 4, [](float, float) { return Vec4{0.5f, 0.4f, 0.3f, 1.0f}; }));
  }
  void TearDown() override { rig.tearDown(); }

  DebrisRig rig;
};

bool finitePiece(const Piece& p) {
  for (const Vec4* v : {&p.s0, &p.s1, &p.s2, &p.s3})
    for (float x : *v)
      if (!std::isfinite(x)) return false;
  return true;
}

// Living pieces: one case per slot, each checked against the reference
// and against what the case is about.
TEST_F(GlDebrisSim, LivingPiecesMatchTheCpuReference) {
  // Both collide and ground are the frame's settings. The step multiplies collide by the
  // material's own factor, so a material can ignore the body even at 1.
  struct Case {
    const char* what;
    int entry;
    float collide, ground;
    bool body;  // the body everywhere, wide mask rising along x; else no body
    Piece piece;
    std::function<void(const Piece& before, const Piece& after)> check;
  };
  // Repeats the floor formula of stepPiece and gives 0.04. A change to the formula or to the piece
  // size in the floor cases has to be made here too.
  const float fy = 0.03f + 0.5f * 0.02f;  // floor height of a piece of size 0.02
  // Start values sit just short of the limit under test. At 1.19 with speed 2, drag aside, a piece
  // crosses the 1.2 margin once dt exceeds 0.005. The margin cases use gravity 0.05, which is not
  // above the floor's 0.05 threshold, so the floor cannot catch a piece on its way down.
  const std::vector<Case> cases = {
      {"drag and gravity", kSolid, 1, 1, false, flying(0.5f, 0.6f, 0.3f, 0.5f, 4.9f, 0.02f),
       [](const Piece& b, const Piece& a) {
         EXPECT_LT(a.s0[3], b.s0[3]);  // gravity pulls down
         EXPECT_LT(a.s1[0], b.s1[0]);  // ageing
       }},
      {"turbulence, rising gas", kGasFire, 1, 1, false,
       flying(0.5f, 0.5f, 0.0f, 0.0f, -0.9f, 0.03f),
       [](const Piece&, const Piece& a) { EXPECT_GT(a.s0[3], 0.0f); }},
      {"gas ignores the floor", kGasFire, 1, 1, false,
       flying(0.4f, 0.01f, 0.0f, -0.2f, -0.9f, 0.03f),
       [](const Piece&, const Piece& a) { EXPECT_LT(a.s0[1], 0.03f); }},
      {"floor bounce", kSolid, 1, 1, false, flying(0.3f, 0.02f, 0.2f, -1.0f, 4.9f, 0.02f),
       [fy](const Piece&, const Piece& a) {
         EXPECT_FLOAT_EQ(a.s0[1], fy);
         // A rebound slower than 0.06 is cut to rest, so a real bounce has to leave faster than
         // that.
         EXPECT_GT(a.s0[3], 0.06f);
       }},
      {"floor settling", kSolid, 1, 1, false, flying(0.3f, 0.02f, 0.2f, -0.05f, 4.9f, 0.02f),
       [fy](const Piece&, const Piece& a) {
         EXPECT_FLOAT_EQ(a.s0[1], fy);
         // Exact equality is right here, because the step assigns 0 to a slow rebound and does not
         // merely damp it.
         EXPECT_EQ(a.s0[3], 0.0f);
       }},
      {"no floor with Ground 0", kSolid, 1, 0, false, flying(0.3f, 0.02f, 0.2f, -1.0f, 4.9f, 0.02f),
       [](const Piece&, const Piece& a) { EXPECT_LT(a.s0[3], 0.0f); }},
      {"left wall", kSolid, 1, 1, false, flying(-0.01f, 0.5f, -0.5f, 0.0f, 4.9f, 0.02f),
       [](const Piece&, const Piece& a) {
         // The wall assigns the coordinate, so the position is exactly 0, while the reversed speed
         // depends on the material.
         EXPECT_EQ(a.s0[0], 0.0f);
         EXPECT_GT(a.s0[2], 0.0f);
       }},
      {"right wall", kSolid, 1, 1, false, flying(1.01f, 0.5f, 0.5f, 0.0f, 4.9f, 0.02f),
       [](const Piece&, const Piece& a) {
         EXPECT_EQ(a.s0[0], 1.0f);
         EXPECT_LT(a.s0[2], 0.0f);
       }},
      {"Collide 0: no wall", kSolid, 0, 1, false, flying(1.01f, 0.5f, 0.5f, 0.0f, 4.9f, 0.02f),
       [](const Piece&, const Piece& a) { EXPECT_GT(a.s0[2], 0.0f); }},
      {"Collide 0: no floor", kSolid, 0, 1, false, flying(0.3f, 0.02f, 0.2f, -1.0f, 4.9f, 0.02f),
       [](const Piece&, const Piece& a) { EXPECT_LT(a.s0[3], 0.0f); }},
      {"dies beyond the side margin", kLight, 1, 1, false,
       flying(1.19f, 0.5f, 2.0f, 0.0f, 0.05f, 0.01f),
       [](const Piece&, const Piece& a) { EXPECT_EQ(a.life(), 0.0f); }},
      {"dies below the margin", kLight, 1, 1, false,
       flying(0.5f, -0.19f, 0.0f, -2.0f, 0.05f, 0.01f),
       [](const Piece&, const Piece& a) { EXPECT_EQ(a.life(), 0.0f); }},
      {"dies above the margin", kLight, 1, 1, false, flying(0.5f, 1.34f, 0.0f, 2.0f, 0.05f, 0.01f),
       [](const Piece&, const Piece& a) { EXPECT_EQ(a.life(), 0.0f); }},
      {"lives inside the margins", kLight, 1, 1, false,
       flying(1.1f, 1.25f, 0.0f, 0.0f, 0.05f, 0.01f),
       [](const Piece&, const Piece& a) { EXPECT_GT(a.life(), 0.0f); }},
      {"bounces off the body", kSolid, 1, 1, true, flying(0.5f, 0.5f, 0.6f, 0.0f, 0.0f, 0.02f),
       [](const Piece& b, const Piece& a) {
         EXPECT_LT(a.s0[2], 0.0f);     // thrown back out along the outward normal (-x)
         EXPECT_GT(a.s3[3], b.s3[3]);  // the hit makes it tumble
       }},
      {"Light passes through the body", kLight, 1, 1, true,
       flying(0.5f, 0.5f, 0.6f, 0.0f, 0.0f, 0.01f),
       [](const Piece&, const Piece& a) { EXPECT_GT(a.s0[2], 0.5f); }},
      {"Collide 0 passes through the body", kSolid, 0, 1, true,
       flying(0.5f, 0.5f, 0.6f, 0.0f, 0.0f, 0.02f),
       [](const Piece&, const Piece& a) { EXPECT_GT(a.s0[2], 0.5f); }},
  };
  const Grid body = bodyField(false), empty = emptyField(), phys = bodyVelocity(0.0f, 0.0f);
  for (const Case& c : cases) {
    rig.setFields(c.body ? body : empty, phys, nullptr);
    std::vector<Piece> state = freeSlots();
    const int slot = 7;
    // The slot number feeds the random draws, so the reference below must be called with the same
    // slot.
    state[slot] = c.piece;
    rig.setState(state);
    DebrisFrame frame;
    frame.materialEntry = c.entry;
    frame.collide = c.collide;
    frame.ground = c.ground;
    frame.amount = 0.0f;  // no spawning around the piece
    rig.step(frame);
    // Read after the step, when the counter already holds the number of the step just made.
    // Reading it earlier would give the seed of the step before and different turbulence.
    const int n = static_cast<int>(rig.system().clock().steps());
    const SimInputs u = inputsFor(rig, frame, c.body ? body : empty, phys, nullptr, seedOfStep(n));
    const Piece gpu = rig.state()[slot];
    expectPieceNear(gpu, stepPiece(slot, c.piece, u), 2e-4f, c.what);
    SCOPED_TRACE(c.what);
    // The property is checked on the GPU result, so a mistake shared by shader and reference still
    // shows up.
    c.check(c.piece, gpu);
  }
}

// Drag and gravity are integrated in closed form, so the decay over 1/15 s equals two decays over
// 1/30 s. Random kicks would spoil this, since each step draws with its own seed. Both pieces
// therefore fly clear of floor and walls, in a material expected to show no noticeable turbulence.
TEST_F(GlDebrisSim, TwoHalfStepsAgreeWithOneFullStep) {
  rig.setFields(emptyField(), bodyVelocity(0.0f, 0.0f), nullptr);
  std::vector<Piece> start = freeSlots();
  start[0] = flying(0.2f, 0.8f, 0.4f, 0.9f, 4.9f, 0.03f);    // heavy
  start[1] = flying(0.7f, 0.5f, -0.3f, 0.2f, 4.9f, 0.006f);  // light, quick to terminal speed
  DebrisFrame frame;
  frame.materialEntry = kSolid;
  frame.amount = 0.0f;

  rig.setState(start);
  frame.dt = 1.0f / 15.0f;
  rig.step(frame);
  const std::vector<Piece> full = rig.state();

  // The second run must begin from the same pieces, not from the result of the full step.
  rig.setState(start);
  frame.dt = 1.0f / 30.0f;
  rig.step(frame);
  rig.step(frame);
  const std::vector<Piece> halves = rig.state();

  for (int i : {0, 1}) {
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_NEAR(halves[i].s0[ch], full[i].s0[ch], 1e-4f * (1.0f + std::abs(full[i].s0[ch])))
          << "piece " << i << " s0[" << ch << "]";
    EXPECT_NEAR(halves[i].life(), full[i].life(), 1e-5f) << "piece " << i;
    // Guards against a state that never moves, for which both runs would agree trivially.
    EXPECT_NE(full[i].s0[1], start[i].s0[1]);
  }
}

TEST_F(GlDebrisSim, SpawnedPiecesMatchTheCpuReference) {
  const Grid field = bodyField(false), phys = bodyVelocity(0.4f, 0.25f);
  rig.setFields(field, phys, nullptr);
  for (int entry : {kFragment, kSolid, kWater, kGasFire, kSandDust}) {
    rig.setState(freeSlots());
    DebrisFrame frame;
    frame.materialEntry = entry;
    frame.amount = 1.0f;
    rig.step(frame);
    const int n = static_cast<int>(rig.system().clock().steps());
    const SimInputs u = inputsFor(rig, frame, field, phys, nullptr, seedOfStep(n));
    const std::vector<Piece> gpu = rig.state();
    int spawned = 0;
    for (int i = 0; i < kPieceCount; ++i) {
      // An empty Piece is what freeSlots uploaded, so all slots take the spawn branch. Slots that
      // fail the draw are compared as well and must come back with life 0.
      const Piece cpu = stepPiece(i, Piece{}, u);
      spawned += cpu.spawned();
      expectPieceNear(gpu[i], cpu, 1e-3f,
                      "entry " + std::to_string(entry) + " piece " + std::to_string(i));
    }
    // Without a minimum of births the comparison could pass on empty slots alone.
    EXPECT_GT(spawned, 20) << entry;
  }
}

// Every candidate passes (edge, motion, picture) and the body moves, so a
// free slot spawns exactly when its spawn draw is below the rate.
TEST_F(GlDebrisSim, SpawnRateFollowsDebrisAndMaterial) {
  rig.setFields(bodyField(false), bodyVelocity(0.4f, 0.0f), nullptr);
  struct Case {
    int entry;
    float amount, rate;
  };
  // The rate is min(amount * 0.6 * mSpawn, 0.95). Fragment at 0.35 gives 0.21, so its mSpawn is 1;
  // Sand/dust gives 0.63 with an mSpawn of 3. At amount 1 the latter would reach 1.8 and is capped
  // at 0.95.
  for (const Case& c :
       {Case{kFragment, 0.35f, 0.21f}, Case{kSandDust, 0.35f, 0.63f}, Case{kWater, 0.35f, 0.462f},
        Case{kSandDust, 1.0f, 0.95f}, Case{kFragment, 0.0f, 0.0f}}) {
    int spawned = 0, tries = 0;
    for (int n = 0; n < 30; ++n) {
      // Emptying the slots before each step makes every slot one fresh trial; living pieces would
      // not draw at all.
      rig.setState(freeSlots());
      DebrisFrame frame;
      frame.materialEntry = c.entry;
      frame.amount = c.amount;
      rig.step(frame);
      for (const Piece& p : rig.state()) spawned += p.spawned();
      tries += kPieceCount;
    }
    // The margin leaves room for the statistical scatter of a finite number of draws.
    EXPECT_NEAR(static_cast<double>(spawned) / tries, c.rate, 0.035)
        << "entry " << c.entry << " at Debris " << c.amount;
  }
}

TEST_F(GlDebrisSim, StillBodySpawnsOnlyDripsFromItsUnderside) {
  const Grid underside = bodyField(true), side = bodyField(false), still = bodyVelocity(0, 0);
  // A motion field of zeros differs from nullptr: zeros reject every candidate, while no field
  // counts as full motion.
  const Grid noMotion = emptyField();
  struct Case {
    const char* what;
    int entry;
    const Grid* field;
    const Grid* motion;
    bool drips;
  };
  for (const Case& c : {Case{"Water underside", kWater, &underside, nullptr, true},
                        Case{"Viscous underside", kViscous, &underside, nullptr, true},
                        Case{"Water side", kWater, &side, nullptr, false},
                        Case{"Fragment underside", kFragment, &underside, nullptr, false},
                        Case{"Water underside, no motion", kWater, &underside, &noMotion, false}}) {
    rig.setFields(*c.field, still, c.motion);
    int drips = 0;
    // Only about a quarter of the slots chosen to spawn may drip, so several steps are summed to
    // get a dependable count.
    for (int n = 0; n < 10; ++n) {
      rig.setState(freeSlots());
      DebrisFrame frame;
      frame.materialEntry = c.entry;
      frame.amount = 1.0f;
      rig.step(frame);
      for (const Piece& p : rig.state()) {
        if (!p.spawned()) continue;
        ++drips;
        EXPECT_EQ(p.s0[2], 0.0f) << c.what;
        // A newborn piece is not moved or pulled by gravity until the following step, so its
        // starting speed is read back unchanged.
        EXPECT_FLOAT_EQ(p.s0[3], -0.05f) << c.what;
        EXPECT_EQ(p.s3[1], 0.0f) << c.what;
      }
    }
    if (c.drips)
      EXPECT_GT(drips, 10) << c.what;
    else
      EXPECT_EQ(drips, 0) << c.what;
  }
}

TEST_F(GlDebrisSim, AutoTakesTheEffectsOwnPreset) {
  // Both rigs make one step per case, which keeps their step counters and hence their seeds equal.
  // An extra step on one of them would break the exact comparison.
  DebrisRig other;
  other.setUp(kW, kH);
  other.setSource(Grid(4, 4, [](float, float) { return Vec4{0.5f, 0.4f, 0.3f, 1.0f}; }));
  const Grid field = bodyField(false), phys = bodyVelocity(0.5f, 0.3f);
  struct Case {
    int effectPreset, sameAs;
  };
  for (const Case& c : {Case{0, kFragment}, Case{5, kGasFire}}) {
    std::vector<Piece> start = freeSlots();
    // One living piece makes the comparison cover the flight branch as well as the spawn branch.
    start[3] = flying(0.4f, 0.4f, 0.2f, 0.1f, 4.9f, 0.02f);
    std::vector<Piece> results[2];
    DebrisRig* rigs[2] = {&rig, &other};
    for (int r = 0; r < 2; ++r) {
      rigs[r]->setFields(field, phys, nullptr);
      rigs[r]->setState(start);
      DebrisFrame frame;
      frame.materialEntry = r == 0 ? kAuto : c.sameAs;
      frame.effectPreset = c.effectPreset;
      frame.amount = 0.5f;
      rigs[r]->step(frame);
      results[r] = rigs[r]->state();
    }
    int spawned = 0;
    for (int i = 0; i < kPieceCount; ++i) {
      spawned += results[0][i].spawned();
      expectPieceNear(results[0][i], results[1][i], 0.0f,
                      "preset " + std::to_string(c.effectPreset));
    }
    EXPECT_GT(spawned, 0);
  }
  // The fixture's TearDown releases only its own rig.
  other.tearDown();
}

// Every setting at the ends of its range, "Material" beyond its list and the
// frame step at its clamps, over a body that moves fast: the state stays
// finite and the picture a valid premultiplied colour.
TEST_F(GlDebrisSim, ExtremeSettingsKeepStateFiniteAndPictureValid) {
  // The scaled speed is about 13 picture heights per second, far past the 1.2 at which the
  // strength of a birth saturates.
  rig.setFields(bodyField(false), bodyVelocity(4.0f, -4.0f), nullptr);
  struct Case {
    float amount, collide, ground, inertia, dt;
    int entry;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 240.0f, kFragment},
      {1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 15.0f, kSolid},
      {1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 15.0f, kGasFire},
      {1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 240.0f, kLeaf},
      {1.0f, 0.0f, 1.0f, 2.0f, 1.0f / 15.0f, kSparks},
      {1.0f, 1.0f, 0.0f, 2.0f, 1.0f / 15.0f, kWater},
      {1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 15.0f, 99},
      {1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 15.0f, -7},
      {1.0f, 1.0f, 1.0f, 0.0f, 1.0f / 15.0f, kDigital},
      {1.0f, 1.0f, 1.0f, 2.0f, 1.0f / 15.0f, kLight},
  };
  for (const Case& c : cases) {
    std::vector<Piece> start = freeSlots();
    // At dt 1/15 and without drag this speed would cover two picture widths in one step, well past
    // the margins.
    start[0] = flying(0.5f, 0.5f, 30.0f, -30.0f, 4.9f, 0.05f);
    // Size 0 tests the drag time, which is proportional to size and would be a divisor of zero
    // without its lower clamp.
    start[1] = flying(0.0f, 0.0f, 0.0f, 0.0f, 4.9f, 0.0f);  // no size at all
    // Large, nearly dead and far below its floor height of 0.03 + 0.5 * 0.2 = 0.13.
    start[2] = flying(0.5f, 0.01f, 0.0f, -5.0f, 4.9f, 0.2f, 0.01f);
    rig.setState(start);
    DebrisFrame frame;
    frame.amount = c.amount;
    frame.collide = c.collide;
    frame.ground = c.ground;
    frame.inertia = c.inertia;
    frame.dt = c.dt;
    frame.materialEntry = c.entry;
    // Repeated steps feed each result back in, so a bad value has time to spread, and slots freed
    // by a death can spawn again.
    for (int n = 0; n < 6; ++n) rig.step(frame);
    const std::vector<Piece> state = rig.state();
    for (int i = 0; i < kPieceCount; ++i)
      EXPECT_TRUE(finitePiece(state[i])) << "entry " << c.entry << " piece " << i;
    EXPECT_EQ(invalidPremultiplied(rig.output()), 0) << "entry " << c.entry;
  }
}

}  // namespace
}  // namespace kiln::debris::testing
