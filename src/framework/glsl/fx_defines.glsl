// The switches of an effect's shader, fixed at its registration: the
// shader assembly sets each value from the effect's flags (generic inertia
// shift, Studio 3D, motion reveal, brand layer). First in the effect code.
#define FX_GENERIC_INERTIA 0
#define FX_MAKE_3D 0
#define FX_MOTION_REVEAL 0
#define FX_BRAND 0