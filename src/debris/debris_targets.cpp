#include "debris/debris_targets.h"

#include "fields/pass_support.h"

namespace kiln::debris {

bool DebrisTargets::exist() const {
  for (int m = 0; m < 2; ++m) {
    if (!atlases[m].IsValid()) return false;
    for (const ffglex::FFGLFBO& state : states[m])
      if (!state.IsValid()) return false;
  }
  return true;
}

bool DebrisTargets::create() {
  release();
  for (int m = 0; m < 2; ++m) {
    for (ffglex::FFGLFBO& state : states[m]) {
      if (!state.Create(kPieceCount, 1, GL_RGBA32F)) {
        release();
        return false;
      }
    }
    if (!atlases[m].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8)) {
      release();
      return false;
    }
  }
  for (int m = 0; m < 2; ++m) {
    for (const ffglex::FFGLFBO& state : states[m]) fields::clearTarget(state);
    fields::clearTarget(atlases[m]);
  }
  return true;
}

void DebrisTargets::release() {
  for (int m = 0; m < 2; ++m) {
    for (ffglex::FFGLFBO& state : states[m]) state.Release();
    atlases[m].Release();
  }
  index = 0;
}

}  // namespace kiln::debris
