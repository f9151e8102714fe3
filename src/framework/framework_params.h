// Names of the framework's host parameters. Each name is also the float
// uniform of the same name in the main shader.
#pragma once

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
enum RenderScaleEntry { kScaleAuto = 0, kScaleFull = 1, kScale75 = 2, kScale50 = 3 };
// "Material": 0 None, 1 Auto, then the ten debris presets 0..9.
inline constexpr int kMaterialNone = 0;
inline constexpr int kMaterialAuto = 1;
inline constexpr int kMaterialFirstPreset = 2;
inline constexpr int kDebrisPresetCount = 10;

}  // namespace kiln::framework::param
