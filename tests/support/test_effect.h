// A minimal effect on top of FXBase for the framework tests: an optional own
// "Motion_Sens", one effect parameter, an optional brand layer stand-in, then
// registration, as a real effect's constructor would do it.
#pragma once

#include <optional>
#include <string>

#include "framework/fx_base.h"

namespace kiln::testing {

struct TestEffectOptions {
  std::string source = "\nvoid main()\n{\n    fragColor = texture(inputTexture, i_uv);\n}\n";
  bool make3D = true;
  int debrisPreset = 0;
  int defaultMask = 0;
  bool declaresMotionSens = false;
  bool branded = false;
  // The region the effect names every frame (none: the frame is drawn whole).
  std::optional<kiln::framework::FrameBox> region;
};

// The brand section a branded test effect carries: just what the wrapper calls.
inline const char* const kStubBrandKit =
    "\n// brand stand-in\nvec4 brandScreen(vec4 c, vec2 uv) { return c; }\n";

class TestEffect : public kiln::framework::FXBase {
 public:
  explicit TestEffect(const TestEffectOptions& o = {}) {
    if (o.declaresMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, 0.0f, 1.0f));
    AddParam(ffglqs::ParamRange::Create("Y_Offset", 0.0f, -1.0f, 1.0f));
    if (o.branded) {
      brandOn_ = true;
      setBrandKit(kStubBrandKit);
    }
    registerEffect(o.source, o.make3D, o.debrisPreset, o.defaultMask);
    region_ = o.region;
  }
  // Sets a float parameter by name, as the host's value would.
  void set(const char* name, float value) { GetParam(std::string(name))->SetFloat(value); }
  // The region named from the next frame on.
  void setRegion(std::optional<kiln::framework::FrameBox> region) { region_ = region; }

 protected:
  bool regionBox(const kiln::framework::FrameRecord&,
                 kiln::framework::FrameBox& box) const override {
    if (region_) box = *region_;
    return region_.has_value();
  }

 private:
  std::optional<kiln::framework::FrameBox> region_;
};

}  // namespace kiln::testing
