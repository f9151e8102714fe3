// Texture units of the main pass: one per sampler of the main shader, for
// every layer that binds one there (framework, brand layer, effect). The
// mask field sits on the resting unit, the one left active after any binding
// on another unit.
#pragma once

#include "ffgl/bindings.h"

namespace kiln::framework::unit {

inline constexpr int kInput = 0;                    // inputTexture
inline constexpr int kMask = ffglex::kRestingUnit;  // maskField
inline constexpr int kMotion = 3;                   // motionField
inline constexpr int kPhys = 5;                     // physField
inline constexpr int kReveal = 6;                   // revealField
inline constexpr int kWordStrip = 7;                // wordTex (the effect)
inline constexpr int kLogo = 13;                    // brandLogo (brand layer)
inline constexpr int kBrandText = 14;               // brandTex (brand layer)
inline constexpr int kInertia = 15;                 // inertiaField

// glActiveTexture's argument for a unit.
constexpr GLenum texture(int unit) { return static_cast<GLenum>(GL_TEXTURE0 + unit); }

}  // namespace kiln::framework::unit
