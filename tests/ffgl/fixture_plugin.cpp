// Registers the fixture effect so tests can load it as a plugin library.
#include "fixture_effect.h"

namespace {

FFResult Create(CFFGLPlugin** out) {
  *out = new kiln::testing::FixtureEffect();
  return FF_SUCCESS;
}

const ffgl::PluginRegistration registration(Create, "FIXTURE9", "Fixture Plugin With A Long Name",
                                            2, 1, 3, 7, FF_EFFECT, "Fixture description",
                                            "Fixture about");

}  // namespace
