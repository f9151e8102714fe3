
// Globals of the effect code: the picture position the effect reads (i_uv is
// renamed to fxUV, which the wrapper displaces by the inertia shift) and the
// undisplaced one, both set by the wrapper's main before the effect runs; and
// the two framework samplers the common library does not declare.
vec2 fxUV;
vec2 fxUV0;
uniform sampler2D revealField;
uniform sampler2D inertiaField;
#if FX_GENERIC_INERTIA
flat in vec2 fxInertiaShift;  // the inertia shift's displacement (fx_vertex.glsl)
#endif
// The effect's region code: what can change a pixel only inside the box the
// effect names for the frame (FXBase::regionBox). The program that draws the
// rest of the frame defines FX_LIVE_REGION 0, compiling that code out.
#ifndef FX_LIVE_REGION
#define FX_LIVE_REGION 1
#endif
