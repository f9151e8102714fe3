#include "framework/fx_base.h"

#include <algorithm>
#include <vector>

#include "fields/common_library.h"
#include "framework/framework_params.h"
#include "framework/shader_assembly.h"

namespace fw = kiln::framework;
namespace param = kiln::framework::param;

namespace {

std::string displayNameOf(std::string name) {
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// An effect that reads the body's motion itself opts out of the generic
// inertia shift.
bool readsInertiaItself(const std::string& source) {
  return source.find("bodyVel") != std::string::npos || source.find("inertia") != std::string::npos;
}

}  // namespace

FXBase::FXBase() {
  SetMinInputs(1);
  SetMaxInputs(1);
}

FXBase::~FXBase() = default;

void FXBase::registerEffect(const std::string& source, bool make3D, int preset, int defaultMask) {
  using ffglqs::ParamOption;
  using ffglqs::ParamRange;

  debrisPreset = std::clamp(preset, 0, param::kDebrisPresetCount - 1);

  motionOwned = GetParam(std::string(param::kMotionSens)) == nullptr;
  if (motionOwned) {
    AddParam(ParamOption::Create(param::kMotionMode, {"No Motion", "Motion"}, param::kNoMotion));
    AddParam(ParamRange::Create(param::kMotion, 1.0f, 0.0f, 1.0f));
    AddParam(ParamRange::Create(param::kMotionSens, 0.6f, 0.0f, 1.0f));
    AddParam(ParamRange::Create(param::kMotionDecay, 0.92f, 0.0f, 0.99f));
  }

  genericInertia = !readsInertiaItself(source);

  if (make3D) AddParam(ParamRange::Create(param::kStudio3D, 0.0f, 0.0f, 1.0f));

  if (defaultMask < 0 || defaultMask > 2) defaultMask = 0;
  const int scopeDefault = defaultMask == 2 ? param::kScopeFullFrame : param::kScopePerson;
  const int maskDefault = defaultMask == 1 ? param::kMaskLumaKey : param::kMaskAlpha;

  AddParam(ParamRange::Create(param::kDebris, 0.35f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kCollide, 1.0f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kGround, 1.0f, 0.0f, 1.0f));
  AddParam(ParamOption::Create(param::kMaterial,
                               {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water",
                                "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                               param::kMaterialNone));
  AddParam(ParamRange::Create(param::kEdgeSmooth, 0.8f, 0.0f, 1.0f));
  AddParam(ParamRange::Create(param::kInertia, 1.0f, 0.0f, 2.0f));
  AddParam(ParamOption::Create(param::kScope, {"Full Frame", "Person"}, scopeDefault));
  AddParam(ParamOption::Create(param::kMaskSource, {"Alpha (KilnAlpha)", "Luma Key"}, maskDefault));
  AddParam(ParamRange::Create(param::kLumaKey, 0.12f, 0.0f, 1.0f));
  AddParam(
      ParamOption::Create(param::kRenderScale, {"Auto", "Full", "75%", "50%"}, param::kScaleAuto));

  for (const auto& p : GetParams()) p->SetDisplayName(displayNameOf(p->GetName()));

  fw::EffectSwitches switches;
  switches.genericInertia = genericInertia;
  switches.make3D = make3D;
  switches.motionReveal = motionOwned;
  switches.brand = brandOn;
  SetFragmentShader(fw::assembleEffectCode(
      source, switches, fw::SharedLibrary{kiln::fields::commonLibrary(), brandKit}));
}

FFResult FXBase::Init() { return FF_SUCCESS; }

// Until the field passes exist the frame is the main pass alone, drawn
// straight into the host's framebuffer.
FFResult FXBase::Render(ProcessOpenGLStruct* pGL) {
  if (pGL == nullptr || pGL->numInputTextures < 1 || pGL->inputTextures == nullptr ||
      pGL->inputTextures[0] == nullptr)
    return FF_FAIL;
  const FFGLTextureStruct& input = *pGL->inputTextures[0];
  if (input.Handle == 0 || input.HardwareWidth == 0 || input.HardwareHeight == 0) return FF_FAIL;

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.Handle);
  shader.Set("inputTexture", 0);
  shader.Set("maxUV", static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth),
             static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight));

  if (brandOn) bindBrand(shader.GetGLID());
  beforeDraw();
  quad.Draw();
  afterDraw();
  if (brandOn) unbindBrand();

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return FF_SUCCESS;
}

// Nothing of the framework's own lives on the GPU yet; the main program and
// the quad are released by the SDK before this runs.
void FXBase::Clean() {}
