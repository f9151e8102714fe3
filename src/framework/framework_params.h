// The framework's host parameters, in declaration order. Each name is also
// the float uniform of the same name in the main shader.
#pragma once

#include <cstddef>
#include <iterator>

#include "debris/debris_system.h"
#include "ffgl/param_table.h"
#include "fields/field_defaults.h"
#include "fields/frame_rules.h"

namespace kiln::framework::param {

inline constexpr const char* kMotionMode = "Motion_Mode";
inline constexpr const char* kMotion = "Motion";
inline constexpr const char* kMotionSens = "Motion_Sens";
inline constexpr const char* kMotionDecay = "Motion_Decay";
inline constexpr const char* kStudio3D = "Studio_3D";
inline constexpr const char* kDebris = "Debris";
inline constexpr const char* kCollide = "Collide";
inline constexpr const char* kGround = "Ground";
inline constexpr const char* kMaterial = "Material";
inline constexpr const char* kEdgeSmooth = "Edge_Smooth";
inline constexpr const char* kInertia = "Inertia";
inline constexpr const char* kScope = "Scope";
inline constexpr const char* kMaskSource = "Mask_Source";
inline constexpr const char* kLumaKey = "Luma_Key";
inline constexpr const char* kRenderScale = "Render_Scale";

// Entry indices of the option parameters.
enum MotionModeEntry { kNoMotion = 0, kMotionOn = 1 };
enum ScopeEntry { kScopeFullFrame = 0, kScopePerson = 1 };
enum MaskSourceEntry { kMaskAlpha = 0, kMaskLumaKey = 1 };
using fields::kScale50;
using fields::kScale75;
using fields::kScaleAuto;
using fields::kScaleFull;
using fields::RenderScaleEntry;
// "Material": 0 None, 1 Auto, then the ten debris presets 0..9.
inline constexpr int kMaterialNone = debris::kNoneEntry;
inline constexpr int kMaterialAuto = debris::kAutoEntry;
inline constexpr int kMaterialFirstPreset = debris::kFirstPresetEntry;
inline constexpr int kDebrisPresetCount = debris::kMaterialCount;

inline constexpr const char* kMotionModeLabels[] = {"No Motion", "Motion"};
inline constexpr const char* kMaterialLabels[] = {"None",       "Auto",   "Fragment",  "Solid",
                                                  "Leaf Paper", "Water",  "Viscous",   "Gas Fire",
                                                  "Light",      "Sparks", "Sand Dust", "Digital"};
inline constexpr const char* kScopeLabels[] = {"Full Frame", "Person"};
inline constexpr const char* kMaskSourceLabels[] = {"Alpha (KilnAlpha)", "Luma Key"};
inline constexpr const char* kRenderScaleLabels[] = {"Auto", "Full", "75%", "50%"};

// Positions in kTable. The first four are declared only when the framework
// owns the motion parameters, "Studio_3D" only with the 3D setting.
enum class Id {
  MotionMode,
  Motion,
  MotionSens,
  MotionDecay,
  Studio3D,
  Debris,
  Collide,
  Ground,
  Material,
  EdgeSmooth,
  Inertia,
  Scope,
  MaskSource,
  LumaKey,
  RenderScale,
  Count
};

// "Scope" and "Mask_Source" give the defaults of the default mask setting 0;
// registration changes them for the other settings.
inline constexpr ffglqs::ParamRow kTable[] = {
    ffglqs::OptionRow(kMotionMode, kMotionModeLabels, kNoMotion),
    ffglqs::RangeRow(kMotion, 1.0f, 0.0f, 1.0f),
    ffglqs::RangeRow(kMotionSens, fields::kDefaultMotionSens, 0.0f, 1.0f),
    ffglqs::RangeRow(kMotionDecay, fields::kDefaultMotionDecay, 0.0f, 0.99f),
    ffglqs::RangeRow(kStudio3D, 0.0f, 0.0f, 1.0f),
    ffglqs::RangeRow(kDebris, debris::kDefaultAmount, 0.0f, 1.0f),
    ffglqs::RangeRow(kCollide, debris::kDefaultCollide, 0.0f, 1.0f),
    ffglqs::RangeRow(kGround, debris::kDefaultGround, 0.0f, 1.0f),
    ffglqs::OptionRow(kMaterial, kMaterialLabels, kMaterialNone),
    ffglqs::RangeRow(kEdgeSmooth, fields::kDefaultEdgeSmooth, 0.0f, 1.0f),
    ffglqs::RangeRow(kInertia, fields::kDefaultInertia, 0.0f, 2.0f),
    ffglqs::OptionRow(kScope, kScopeLabels, kScopePerson),
    ffglqs::OptionRow(kMaskSource, kMaskSourceLabels, kMaskAlpha),
    ffglqs::RangeRow(kLumaKey, fields::kDefaultLumaKey, 0.0f, 1.0f),
    ffglqs::OptionRow(kRenderScale, kRenderScaleLabels, kScaleAuto),
};
static_assert(std::size(kTable) == static_cast<size_t>(Id::Count));

constexpr const ffglqs::ParamRow& row(Id id) { return kTable[static_cast<size_t>(id)]; }

}  // namespace kiln::framework::param
