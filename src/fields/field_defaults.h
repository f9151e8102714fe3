// The default settings of the field passes: the value each pass uses when it
// is given none, and the default of the host parameter that sets it.
#pragma once

namespace kiln::fields {

inline constexpr float kDefaultLumaKey = 0.12f;      // "Luma_Key": the luma-key threshold
inline constexpr float kDefaultEdgeSmooth = 0.8f;    // "Edge_Smooth": key edge easing
inline constexpr float kDefaultMotionSens = 0.6f;    // "Motion_Sens"
inline constexpr float kDefaultMotionDecay = 0.92f;  // "Motion_Decay": trail decay per 1/60 s
inline constexpr float kDefaultInertia = 1.0f;       // "Inertia": body velocity carried over

}  // namespace kiln::fields
