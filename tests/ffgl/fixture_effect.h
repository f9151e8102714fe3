// A small effect with one parameter of each kind. Mode 0 draws the input
// (honouring maxUV); Mode 1 draws the uniforms it received:
// r = Amount / 2, g = frame / 255, b = bpm / 255, a = 1.
// With the environment variable KILN_FIXTURE_BROKEN set when an instance is
// made, its fragment code does not compile.
#pragma once

#include <cstdlib>

#include "ffgl/plugin.h"

namespace kiln::testing {

class FixtureEffect : public ffglqs::Effect {
 public:
  FixtureEffect() {
    AddParam(ffglqs::ParamRange::Create("Amount", 0.5f, 0.0f, 2.0f));
    AddParam(ffglqs::ParamOption::Create("Mode", {"Zero", "One", "Two", "Three"}, 1));
    AddParam(ffglqs::ParamText::Create("Caption", "hello"));
    AddParam(ffglqs::ParamFile::Create("Picture", {"png", "jpg"}));
    GetParam("Mode")->SetGroup("Look");
    GetParam("Amount")->SetDisplayName("Amount Shown");
    SetFragmentShader(
        std::getenv("KILN_FIXTURE_BROKEN")
            ? "void main() { fragColor = log( vec2( 1.0 ) ); }\n"
            : "void main() {\n"
              "  fragColor = Mode < 0.5 ? texture( inputTexture, i_uv )\n"
              "    : vec4( Amount * 0.5, float( frame ) / 255.0, bpm / 255.0, 1.0 );\n"
              "}\n");
  }

 protected:
  FFResult Render(ProcessOpenGLStruct* pGL) override {
    if (pGL == nullptr || pGL->numInputTextures < 1 || pGL->inputTextures == nullptr ||
        pGL->inputTextures[0] == nullptr)
      return FF_FAIL;
    const FFGLTextureStruct& in = *pGL->inputTextures[0];
    glActiveTexture(GL_TEXTURE0);
    ffglex::ScopedTextureBinding bind(GL_TEXTURE_2D, in.Handle);
    shader_.Set("inputTexture", 0);
    shader_.Set("maxUV", float(in.Width) / float(in.HardwareWidth),
                float(in.Height) / float(in.HardwareHeight));
    quad_.Draw();
    return FF_SUCCESS;
  }
};

}  // namespace kiln::testing
