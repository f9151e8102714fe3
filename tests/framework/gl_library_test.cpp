// The shared GLSL library evaluated on the GPU: a probe effect writes chosen
// function results into an RGBA32F row, one probe per texel, and the test
// compares them with values worked out on the CPU.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/ffglex.h"
#include "ffgl/plugin.h"
#include "ffgl/program.h"
#include "gl_support.h"
#include "test_effect.h"

namespace kiln::framework::testing {
namespace {

using kiln::testing::expectTexel;
using kiln::testing::GlTest;
using kiln::testing::makeTexture;
using kiln::testing::readTexels;
using kiln::testing::TestEffect;
using kiln::testing::TestEffectOptions;
using kiln::testing::Texel;

// Probe k is written to texel k of the row. "zero" is a uniform 0, so that
// NaN, infinity and the degenerate inputs are made at run time.
const char* const kProbeSource = R"glsl(
// rides no inertia: keeps the wrapper's shift out of the probe
uniform float zero;
uniform int probeMode;
vec4 probe(int k)
{
    float nan = zero / zero;
    float inf = 1.0 / zero;
    if (k == 0) return safePM(vec4(2.0, 0.5, -1.0, 0.8));
    if (k == 1) return safePM(vec4(0.2, nan, 0.2, 0.5));
    if (k == 2) return safePM(vec4(inf, 0.2, 0.2, 0.5));
    if (k == 3) return over(vec4(0.2, 0.1, 0.0, 0.5), vec4(0.4, 0.4, 0.4, 0.8));
    if (k == 4) return outPM(vec3(1.5, 0.5, -0.2), 0.6);
    if (k == 5) return outPM(vec3(0.25), 1.7);
    if (k == 6) return vec4(hash21(vec2(0.5, 0.25)), hash21(vec2(3.0, 7.0)),
                            hash21(vec2(12.5, -4.0)), hash21(vec2(-1.75, 0.0)));
    if (k == 7) return vec4(hash22(vec2(0.5, 0.25)), hash22(vec2(12.5, -4.0)));
    if (k == 8) return vec4(rot2(0.5) * vec2(1.0, 0.0), rot2(0.5) * vec2(0.0, 1.0));
    if (k == 9) return vec4(smoothstep(0.5, 0.5, 0.4), smoothstep(0.5, 0.5, 0.5),
                            smoothstep(0.5, 0.5, 0.6), smoothstep(0.0, 1.0, 0.25));
    if (k == 10) return vec4(pow(zero, 2.0), pow(zero, 0.0), pow(zero, -1.0) * 1e-30,
                             pow(zero - 8.0, 0.5));
    if (k == 11) return vec4(normalize(vec3(zero)),
                             length(normalize(vec2(zero))) + length(normalize(vec4(zero))));
    if (k == 12) return vec4(atan(zero, zero), atan(1.0, zero), atan(zero, -1.0), atan(1.0 + zero));
    if (k == 13) return vec4(maskAt(vec2(0.5 / 3.0, 0.5)), maskAt(vec2(1.5 / 3.0, 0.5)),
                             maskAt(vec2(2.5 / 3.0, 0.5)), 0.0);
    if (k == 14) return field(vec2(-3.0, 0.25));
    if (k == 15) return field(vec2(5.0, 0.75));
    if (k == 16) return field(vec2(0.25, 9.0));
    if (k == 17) return srcPM(vec2(-2.0, 1.5));
    return vec4(-1.0);
}
void main()
{
    vec2 cell = floor(gl_FragCoord.xy);
    if (probeMode == 1) {
        // fbm2 over a grid wide enough to cross many lattice cells.
        fragColor = vec4(fbm2(cell * vec2(0.731, 0.377) * 3.0 - 20.0), 0.0, 0.0, 1.0);
    } else {
        fragColor = probe(int(cell.x));
    }
}
)glsl";

// One more than the highest k that probe() answers, and the width of the row drawn in mode 0. A
// new probe needs its own branch and a higher count here; a texel past the last branch reads -1 in
// every channel.
constexpr int kProbeCount = 18;

// Rounds down like the GLSL function, so negative input still lands in [0, 1): -1.75 * 0.1031 =
// -0.180425 gives 0.819575. Cutting off toward zero would break the probes with negative
// coordinates.
float fract(float x) { return x - std::floor(x); }

// CPU versions of hash21 / hash22, in float like the shader.
float hash21(float px, float py) {
  float q[3] = {fract(px * 0.1031f), fract(py * 0.1031f), fract(px * 0.1031f)};
  // The sum is finished before any q changes, then the same d is added to all three. Folding it
  // into the loop below would feed changed values back in and give another hash.
  float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& v : q) v += d;
  return fract((q[0] + q[1]) * q[2]);
}
std::array<float, 2> hash22(float px, float py) {
  // Unlike hash21, each component has its own factor, so the first and third differ although both
  // come from px.
  float q[3] = {fract(px * 0.1031f), fract(py * 0.1030f), fract(px * 0.0973f)};
  float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& v : q) v += d;
  return {fract((q[0] + q[1]) * q[2]), fract((q[0] + q[2]) * q[1])};
}

// Values of the Scope, Mask_Source and Luma_Key uniforms for one run.
struct MaskSettings {
  float scope = 1;
  float source = 0;
  float lumaKey = 0.12f;
};

class GlLibrary : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    TestEffectOptions o;
    o.source = kProbeSource;
    o.make3D = false;
    o.declaresMotionSens = true;
    effect = std::make_unique<TestEffect>(o);
    ASSERT_TRUE(program.Compile(effect->MainVertexText(), effect->BuildMainFragmentText()));
    ASSERT_TRUE(quad.Initialise());

    // Input: opaque mid grey, transparent, half-covered grey (premultiplied).
    const uint8_t input[] = {128, 128, 128, 255, 0, 0, 0, 0, 64, 64, 64, 128};
    inputTexture = makeTexture(3, 1, GL_RGBA8, GL_UNSIGNED_BYTE, input);
    // Mask field: distinct texels so a clamped read shows which one it hit.
    const float mask[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    maskTexture = makeTexture(2, 2, GL_RGBA32F, GL_FLOAT, mask);
  }

  void TearDown() override {
    program.Release();
    quad.Release();
    target.Release();
    glDeleteTextures(1, &inputTexture);
    glDeleteTextures(1, &maskTexture);
  }

  // Draws one frame in the given mode and returns its texels. The target is kept between calls and
  // rebuilt only when the size changes.
  std::vector<Texel> run(int mode, int width, int height, const MaskSettings& mask = {}) {
    if (target.GetWidth() != width || target.GetHeight() != height) {
      target.Release();
      // EXPECT rather than ASSERT, because GoogleTest's fatal checks can only return from void
      // functions.
      EXPECT_TRUE(target.Create(width, height, GL_RGBA32F));
    }
    ffglex::ScopedFBOBinding bind(target.GetGLID());
    // The viewport equals the target, so floor(gl_FragCoord.xy) in the shader is the texel index
    // and so the probe number.
    glViewport(0, 0, width, height);
    // Has to come before the Set calls, since GL writes uniforms to the program in use.
    program.Use();
    program.Set("zero", 0.0f);
    program.Set("probeMode", mode);
    program.Set("maxUV", 1.0f, 1.0f);
    program.Set("resolution", static_cast<float>(width), static_cast<float>(height));
    program.Set("Scope", mask.scope);
    program.Set("Mask_Source", mask.source);
    program.Set("Luma_Key", mask.lumaKey);
    program.Set("inputTexture", 0);
    program.Set("maskField", 1);
    // Units 1 and 0 match the sampler values set above. Unit 0 is left active at the end as well,
    // so a later plain glBindTexture does not land on unit 1.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, maskTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    quad.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    return readTexels(target.GetGLID(), width, height);
  }

  std::unique_ptr<TestEffect> effect;
  ffglex::FFGLShader program;
  ffglex::FFGLScreenQuad quad;
  ffglex::FFGLFBO target;
  GLuint inputTexture = 0;
  GLuint maskTexture = 0;
};

TEST_F(GlLibrary, FunctionsMatchCpuReference) {
  std::vector<Texel> r = run(0, kProbeCount, 1);
  // Fatal, because the lines below index the row without checking.
  ASSERT_EQ(r.size(), static_cast<size_t>(kProbeCount));
  const float g = 128.0f / 255.0f;
  const float pi = 3.14159265f;

  // Red 2.0 is cut to the alpha 0.8, green 0.5 is already below it, and blue -1.0 rises to 0.
  expectTexel(r[0], {0.8f, 0.5f, 0.0f, 0.8f}, 1e-6f, "safePM clamps and caps by alpha");
  // One bad component clears the whole texel, alpha included, hence the zero tolerance.
  expectTexel(r[1], {0, 0, 0, 0}, 0.0f, "safePM of NaN");
  expectTexel(r[2], {0, 0, 0, 0}, 0.0f, "safePM of infinity");
  // Premultiplied: red is 0.2 + 0.4 * (1 - 0.5) = 0.4, alpha is 0.5 + 0.8 * 0.5 = 0.9.
  expectTexel(r[3], {0.4f, 0.3f, 0.2f, 0.9f}, 1e-6f, "over");
  // The colour is clamped before it is multiplied by coverage: 1.5 becomes 1 and then 0.6, not
  // 0.9.
  expectTexel(r[4], {0.6f, 0.3f, 0.0f, 0.6f}, 1e-6f, "outPM");
  expectTexel(r[5], {0.25f, 0.25f, 0.25f, 1.0f}, 1e-6f, "outPM clamps coverage");
  // The tolerance is wide because fract keeps only the tail of a large product. For (-1.75, 0) the
  // product is about 6254, where neighbouring floats are about 0.0005 apart, so small rounding
  // differences between GPU and CPU show up.
  expectTexel(r[6], {hash21(0.5f, 0.25f), hash21(3, 7), hash21(12.5f, -4), hash21(-1.75f, 0)},
              2e-3f, "hash21");
  auto h0 = hash22(0.5f, 0.25f);
  auto h1 = hash22(12.5f, -4);
  expectTexel(r[7], {h0[0], h0[1], h1[0], h1[1]}, 2e-3f, "hash22");
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  expectTexel(r[8], {c, s, -s, c}, 1e-5f, "rot2 columns");
  // GLSL leaves equal edges undefined; the library has to give 0 below the edge and 1 from the
  // edge on. The last value is the ordinary curve: 0.25 * 0.25 * (3 - 0.5) = 0.15625.
  expectTexel(r[9], {0.0f, 1.0f, 1.0f, 0.15625f}, 1e-6f, "smoothstep with equal edges is a step");
  // With the base raised to 1e-30, the square underflows to 0, the power -1 gives 1e30 (scaled
  // back to 1 in the probe), and the root of -8 becomes 1e-15 instead of NaN.
  expectTexel(r[10], {0.0f, 1.0f, 1.0f, 1e-15f}, 1e-5f, "pow takes 0 and below at 1e-30");
  // A zero vec3 becomes (0, 0, 1), while zero vec2 and vec4 stay zero. Lengths cannot be negative,
  // so the sum in the last channel is 0 only if both are.
  expectTexel(r[11], {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, "normalize of zero vectors");
  expectTexel(r[12], {0.0f, pi / 2, pi, pi / 4}, 1e-5f, "atan");
  expectTexel(r[13], {1.0f, 0.0f, g, 0.0f}, 1e-5f, "maskAt alpha mode (default)");
  expectTexel(r[14], {1, 2, 3, 4}, 0.0f, "field clamps left");
  expectTexel(r[15], {13, 14, 15, 16}, 0.0f, "field clamps right");
  expectTexel(r[16], {9, 10, 11, 12}, 0.0f, "field clamps top");
  expectTexel(r[17], {g, g, g, 1.0f}, 1e-5f, "srcPM clamps");
}

// Probe 13 samples the mask at all three input texels, so one channel stands for one texel; its
// fourth channel is a constant 0. Each case redraws the row with other mask uniforms.
TEST_F(GlLibrary, MaskAtFollowsScopeSourceAndKey) {
  // Texels: opaque grey (luma 0.5), transparent, half-covered grey.
  struct Case {
    MaskSettings settings;
    Texel expected;
    const char* what;
  };
  const float half = 128.0f / 255.0f;
  for (const Case& c : {
           Case{{0, 0, 0.12f}, {1, 1, 1, 0}, "full frame even on transparent input"},
           Case{{1, 1, 0.12f}, {1, 0, 1, 0}, "luma key below grey"},
           Case{{1, 1, 0.6f}, {0, 0, 0, 0}, "luma key above grey"},
           Case{{1, 0, 0.12f}, {1, 0, half, 0}, "alpha"},
           Case{{1, 2, 0.12f}, {1, 1, 1, 0}, "mode 2 is full frame"},
       }) {
    std::vector<Texel> r = run(0, kProbeCount, 1, c.settings);
    expectTexel(r[13], c.expected, 1e-5f, c.what);
  }
}

TEST_F(GlLibrary, Fbm2StaysInUnitRange) {
  // Each texel moves 2.193 across and 1.131 up in noise space, starting at -20, so the grid runs
  // to about 83 and 33 and covers negative as well as positive cells.
  std::vector<Texel> r = run(1, 48, 48);
  float lo = 1e9f, hi = -1e9f;
  for (const Texel& t : r) {
    lo = std::min(lo, t[0]);
    hi = std::max(hi, t[0]);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  // Needed beside the range checks, which a constant 0.5 would also pass.
  EXPECT_GT(hi - lo, 0.3f) << "the grid should see real variation";
}

}  // namespace
}  // namespace kiln::framework::testing
