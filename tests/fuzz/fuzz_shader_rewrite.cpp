// The shader assembler's text rewrites: the main/i_uv edits, the call
// renamer with a name and replacement taken from the input, the safe-math
// renames and the whole assembly.
#include <cstdint>
#include <string>

#include "framework/shader_assembly.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiln::framework;
  kiln::fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.byte();
  const std::string name(in.bytes(in.byte() % 16));
  const std::string replacement(in.bytes(in.byte() % 16));
  const std::string source(in.rest());
  const std::string renamed = renameCalls(source, name, replacement);
  // Nothing but the calls changes: without a name there is nothing to find.
  if (name.empty() && renamed != source) __builtin_trap();
  (void)editEffectSource(source);
  (void)rewriteSafeMath(source);
  EffectSwitches switches;
  switches.genericInertia = flags & 1;
  switches.make3D = flags & 2;
  switches.motionReveal = flags & 4;
  switches.brand = flags & 8;
  (void)assembleEffectCode(source, switches, SharedLibrary{"float fxCommon;", ""});
  return 0;
}
