// A small plugin with one parameter of each kind, used to drive the FFGL
// boundary the way a host does. Its picture encodes the uniforms it received:
// r = Amount / 2, g = Mode / 4, b = frame / 255, a = 1. With the environment
// variable KILN_FIXTURE_BROKEN set when an instance is made, its fragment code
// does not compile.
#include <cstdlib>

#include "ffgl/plugin.h"

namespace {

class Fixture : public ffglqs::Effect {
 public:
  Fixture() {
    AddParam(ffglqs::ParamRange::Create("Amount", 0.5f, 0.0f, 2.0f));
    AddParam(ffglqs::ParamOption::Create("Mode", {"Zero", "One", "Two", "Three"}, 1));
    AddParam(ffglqs::ParamText::Create("Caption", "hello"));
    AddParam(ffglqs::ParamFile::Create("Picture", {"png", "jpg"}));
    GetParam("Mode")->SetGroup("Look");
    GetParam("Amount")->SetDisplayName("Amount Shown");
    SetFragmentShader(std::getenv("KILN_FIXTURE_BROKEN")
                          ? "void main() { fragColor = log( vec2( 1.0 ) ); }\n"
                          : "void main() { fragColor = vec4( Amount * 0.5, Mode * 0.25, "
                            "float( frame ) / 255.0, 1.0 ); }\n");
  }

 protected:
  FFResult Render(ProcessOpenGLStruct* pGL) override {
    if (pGL == nullptr || pGL->numInputTextures < 1) return FF_FAIL;
    shader.Set("maxUV", 1.0f, 1.0f);
    quad.Draw();
    return FF_SUCCESS;
  }
};

FFResult Create(CFFGLPlugin** out) {
  *out = new Fixture();
  return FF_SUCCESS;
}

const ffgl::PluginRegistration registration(Create, "FIXTURE9", "Fixture Plugin With A Long Name",
                                            2, 1, 3, 7, FF_EFFECT, "Fixture description",
                                            "Fixture about");

}  // namespace
