// Shader assembly as pure text: the call rewrite, the two source edits and
// the layout of the assembled code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fields/common_library.h"
#include "framework/shader_assembly.h"

namespace kiln::framework {
namespace {

// One input text and the exact text expected back; `label` also becomes part of the test's name.
struct RewriteCase {
  const char* label;
  const char* input;
  const char* expected;
};
// GoogleTest finds this overload by argument lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.label; }

class SafeMathRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(SafeMathRewrite, RewritesOnlyCalls) {
  EXPECT_EQ(rewriteSafeMath(GetParam().input), GetParam().expected);
}

// A name counts as a call when no letter, digit, underscore or dot stands right before it and only
// spaces or tabs separate it from its bracket. The rewrite works on plain text, so comments change
// too. In "powpow(x)" neither half qualifies: the first has no bracket after it, the second has a
// letter before it. The labels must be unique and free of spaces, because GoogleTest builds test
// names from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeMathRewrite,
    ::testing::Values(
        RewriteCase{"PlainCall", "y = pow(a, b);", "y = fxPow(a, b);"},
        RewriteCase{"AtTextStart", "sqrt(x)", "fxSqrt(x)"},
        RewriteCase{"InverseSqrtUntouched", "y = inversesqrt(x);", "y = inversesqrt(x);"},
        RewriteCase{"SuffixNamesUntouched", "mypow(a, b) + my_pow(a, b) + v.pow(a) + 2pow(a)",
                    "mypow(a, b) + my_pow(a, b) + v.pow(a) + 2pow(a)"},
        RewriteCase{"LongerNameUntouched", "power(x) + sqrtish(x)", "power(x) + sqrtish(x)"},
        RewriteCase{"SpacesAndTabsKept", "pow  (a, b) + pow\t(a, b)",
                    "fxPow  (a, b) + fxPow\t(a, b)"},
        RewriteCase{"LineBreakStopsCall", "pow\n(a, b) + pow \r\n(a, b)",
                    "pow\n(a, b) + pow \r\n(a, b)"},
        RewriteCase{"NameAtTextEnd", "float pow", "float pow"},
        RewriteCase{"Log2ByItsOwnRule", "log2(x) + log(y) + log2 (z)",
                    "fxLog2(x) + fxLog(y) + fxLog2 (z)"},
        RewriteCase{"InsideComment", "// smoothstep(0.0, 1.0, x)\n",
                    "// fxSmoothstep(0.0, 1.0, x)\n"},
        RewriteCase{"Nested", "normalize(vec3(sqrt(a), atan(b, c), 1.0))",
                    "fxNormalize(vec3(fxSqrt(a), fxAtan(b, c), 1.0))"},
        RewriteCase{"AlreadySafeUntouched", "fxPow(a, b) + fxLog2(c) + fxSmoothstep(0.0, 1.0, d)",
                    "fxPow(a, b) + fxLog2(c) + fxSmoothstep(0.0, 1.0, d)"},
        RewriteCase{"AdjacentOccurrences", "powpow(x) + pow(pow(x), y)",
                    "powpow(x) + fxPow(fxPow(x), y)"}),
    [](const ::testing::TestParamInfo<RewriteCase>& param) { return param.param.label; });

// Only the first `void main()` is renamed, while `i_uv` is replaced wherever it occurs, including
// as the start of `i_uvScale`, which becomes `fxUVScale`.
TEST(EffectSourceEdit, RenamesFirstMainAndEveryUvRead) {
  EXPECT_EQ(editEffectSource("void main() { c = texture(t, i_uv * i_uvScale); }\nvoid main() {}"),
            "void fxMainKiln() { c = texture(t, fxUV * fxUVScale); }\nvoid main() {}");
}

// The rename needs the exact text `void main()`. A main that keeps its name meets the wrapper's
// own main in the assembled code, and the GL program tests expect initialise to fail for the
// spaced form.
TEST(EffectSourceEdit, MainWithSpaceOrVoidKeepsItsName) {
  EXPECT_EQ(editEffectSource("void main ()"), "void main ()");
  EXPECT_EQ(editEffectSource("void main(void)"), "void main(void)");
}

// Each part holds one raw built-in call, to show whether it was rewritten, and a comment that
// marks its position in the assembled code.
const SharedLibrary kTestLibrary{"\n// common\nfloat c0(float x) { return sqrt(x); }",
                                 "\n// brand\nfloat b0(float x) { return pow(x, 2.0); }"};
// Holds all three things that assembly changes in an effect: the main, a read of `i_uv` and a raw
// built-in call.
const char* const kTestEffect = "\nvoid main() { fragColor = vec4(smoothstep(0.0, 1.0, i_uv.x)); }";

// The code without its whole-line comments (the framework files' own
// comments, which say nothing to the compiler).
std::string withoutCommentLines(const std::string& code) {
  std::string out;
  size_t begin = 0;
  while (begin < code.size()) {
    size_t end = code.find('\n', begin);
    // The line break belongs to its line, so a dropped comment leaves no blank line behind; a last
    // line without a break ends at the end of the text.
    end = end == std::string::npos ? code.size() : end + 1;
    // Only lines that begin with the slashes are dropped. Indented comments and those after code
    // stay.
    if (code.compare(begin, 2, "//") != 0) out.append(code, begin, end - begin);
    begin = end;
  }
  return out;
}

TEST(EffectAssembly, SwitchLinesCarryTheFlags) {
  // Each bit drives one switch, so 0 to 15 covers every combination; 5, for example, turns on
  // generic inertia and motion reveal.
  for (int bits = 0; bits < 16; ++bits) {
    EffectSwitches s;
    s.genericInertia = bits & 1;
    s.make3D = bits & 2;
    s.motionReveal = bits & 4;
    s.brand = bits & 8;
    std::string expected =
        std::string("#define FX_GENERIC_INERTIA ") + (s.genericInertia ? "1" : "0") +
        "\n#define FX_MAKE_3D " + (s.make3D ? "1" : "0") + "\n#define FX_MOTION_REVEAL " +
        (s.motionReveal ? "1" : "0") + "\n#define FX_BRAND " + (s.brand ? "1" : "0") + "\n";
    std::string code = withoutCommentLines(assembleEffectCode(kTestEffect, s, kTestLibrary));
    // Comparing from position 0 also proves that nothing but comment lines comes before the
    // switches.
    EXPECT_EQ(code.substr(0, expected.size()), expected) << "switch bits " << bits;
  }
}

// The vertex stage: the version line first, the inertia switch right after
// it, the effect's section before main, which calls it.
TEST(EffectAssembly, VertexStageCarriesTheSwitchAndTheSectionBeforeMain) {
  const std::string section =
      "#define FX_VERTEX_SECTION 1\nflat out float probe;\nvoid fxVertexSection() { probe = 1.0; }";
  for (const bool inertia : {false, true}) {
    const std::string code = assembleVertexCode(inertia, section);
    EXPECT_EQ(code.rfind("#version 410 core\n", 0), 0u);
    const size_t version = code.find('\n') + 1;
    const std::string line =
        std::string("#define FX_GENERIC_INERTIA ") + (inertia ? "1" : "0") + "\n";
    EXPECT_EQ(code.substr(version, line.size()), line);
    const size_t at = code.find(section), main = code.find("void main()");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(main, std::string::npos);
    EXPECT_LT(at, main);
    EXPECT_EQ(code.find("void main()", main + 1), std::string::npos);
    EXPECT_NE(code.find("fxVertexSection();", main), std::string::npos);
  }
}

TEST(EffectAssembly, LayoutAndRewriteScope) {
  std::string code = assembleEffectCode(kTestEffect, EffectSwitches{}, kTestLibrary);

  // Declarations follow the last switch value directly (comment lines aside).
  EXPECT_NE(withoutCommentLines(code).find(
                "#define FX_BRAND 0\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
                "uniform sampler2D inertiaField;\n"),
            std::string::npos);

  // Order: safe math, common, brand, effect, wrapper.
  size_t safeMath = code.find("float fxPow(float x, float y)");
  size_t common = code.find("// common");
  size_t brand = code.find("// brand");
  size_t effect = code.find("void fxMainKiln()");
  // Finds the wrapper's main, because the effect's own was renamed to `fxMainKiln`.
  size_t wrapper = code.find("void main()");
  ASSERT_NE(safeMath, std::string::npos);
  // Must be checked on its own: `npos` is the largest value, so a missing wrapper would pass the
  // last order check. A missing middle part fails as the left side of its comparison.
  ASSERT_NE(wrapper, std::string::npos);
  EXPECT_LT(safeMath, common);
  EXPECT_LT(common, brand);
  EXPECT_LT(brand, effect);
  EXPECT_LT(effect, wrapper);

  // The safe-math chunk keeps its built-ins; everything after it is rewritten.
  EXPECT_NE(code.find("return pow(max(x, 1e-30), y);"), std::string::npos);
  // Comes from the common part, and the next line from the brand part: both shared libraries are
  // rewritten, not just the effect.
  EXPECT_NE(code.find("return fxSqrt(x);"), std::string::npos);
  EXPECT_NE(code.find("return fxPow(x, 2.0);"), std::string::npos);
  // Needs both changes to the effect, the renamed position and the rewritten call.
  EXPECT_NE(code.find("fxSmoothstep(0.0, 1.0, fxUV.x)"), std::string::npos);

  // The wrapper reads the SDK varying, which the effect edit must not touch.
  EXPECT_NE(code.find("fxUV = i_uv;", wrapper), std::string::npos);
  // Searching from `wrapper` on makes sure that the call found is the one in the wrapper.
  EXPECT_NE(code.find("fxMainKiln();", wrapper), std::string::npos);
}

TEST(EffectAssembly, RealLibraryLeavesNoRawCallBehind) {
  EffectSwitches all{true, true, true, true};
  std::string code =
      assembleEffectCode(kTestEffect, all, SharedLibrary{fields::commonLibrary(), ""});
  // Cuts off the safe-math chunk in front of the common library, whose raw built-in calls are
  // meant to stay and would be changed by the second rewrite below.
  size_t body = code.find("// KilnFX common");
  ASSERT_NE(body, std::string::npos);
  std::string rewritten = code.substr(body);
  // The rewrite leaves safe names alone, so a second pass changes nothing exactly when no raw call
  // is left. This covers the real library without listing its calls.
  EXPECT_EQ(rewriteSafeMath(rewritten), rewritten);
}

}  // namespace
}  // namespace kiln::framework
