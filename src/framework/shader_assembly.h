// Turns an effect's fragment source into the main effect code: the
// framework's switches and globals, the safe-math functions, the shared GLSL
// library, the effect with its main renamed, and the framework's own main.
// Pure text work, done once per object at registration; no GL involved.
#pragma once

#include <string>
#include <string_view>

namespace kiln::framework {

// Values of the four shader switches.
struct EffectSwitches {
  bool genericInertia = false;  // FX_GENERIC_INERTIA
  bool make3D = false;          // FX_MAKE_3D
  bool motionReveal = false;    // FX_MOTION_REVEAL
  bool brand = false;           // FX_BRAND
};

// Shared GLSL compiled into every effect: the common library, followed by
// the brand section (empty until a brand layer supplies one).
struct SharedLibrary {
  std::string_view common;
  std::string_view brand;
};

// The two edits of the effect source: the first "void main()" becomes
// "void fxMainKiln()", then every "i_uv" becomes "fxUV". Plain text
// replacements, no look at the surrounding characters.
std::string editEffectSource(std::string_view source);

// Points every call of `name` at `replacement`. An occurrence is a call when
// it starts the text or follows a character that is not an ASCII letter,
// digit, '.' or '_', and the next character after it, skipping spaces and
// tabs (not line breaks), is '('.
std::string renameCalls(std::string_view text, std::string_view name, std::string_view replacement);

// All seven safe-math renames, in their fixed order.
std::string rewriteSafeMath(std::string_view body);

// The "#define FX_..." block with the given values (no trailing line break).
std::string switchDefines(const EffectSwitches& switches);

// The vertex stage of the main program of an effect that rides the generic
// inertia shift (it works out the shift's displacement, which the effect
// code declares when FX_GENERIC_INERTIA is 1) or that has a vertex section:
// GLSL that defines FX_VERTEX_SECTION and `void fxVertexSection()`, which
// main calls, and declares the uniforms it reads and the `flat out` values
// it writes (the effect's fragment code declares them `flat in`).
std::string assembleVertexCode(bool genericInertia, std::string_view section);

// The whole main effect code, to be placed after the SDK header and the
// parameter uniforms.
std::string assembleEffectCode(std::string_view effectSource, const EffectSwitches& switches,
                               const SharedLibrary& library);

}  // namespace kiln::framework
