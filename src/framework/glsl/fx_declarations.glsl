
// Globals of the effect code: the picture position the effect reads (i_uv is
// renamed to fxUV, which the wrapper displaces by the inertia shift) and the
// undisplaced one, both set by the wrapper's main before the effect runs; and
// the two framework samplers the common library does not declare.
vec2 fxUV;
vec2 fxUV0;
uniform sampler2D revealField;
uniform sampler2D inertiaField;
