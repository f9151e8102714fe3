// A plugin library built on FXBase alone, for driving the frame pipeline
// through the FFGL boundary: its effect shows the input unchanged, so every
// frame should give back the input picture.
#include <new>

#include "framework/fx_base.h"

namespace {

class PipelinePlugin : public kiln::framework::FXBase {
 public:
  PipelinePlugin() {
    registerEffect("\nvoid main()\n{\n    fragColor = safePM(texture(inputTexture, i_uv));\n}\n",
                   true, 0, 0);
  }
};

FFResult Create(CFFGLPlugin** out) {
  *out = new (std::nothrow) PipelinePlugin();
  return *out != nullptr ? FF_SUCCESS : FF_FAIL;
}

const ffgl::PluginRegistration registration(Create, "KFPP", "Pipeline Probe", 2, 1, 1, 0, FF_EFFECT,
                                            "FXBase frame pipeline", "kiln tests");

}  // namespace
