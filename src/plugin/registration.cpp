// What the host sees of the plugin: its information and the factory.
#include <new>

#include "ffgl/plugin_base.h"
#include "wordpulse/word_pulse.h"

namespace {

FFResult CreateInstance(CFFGLPlugin** out) {
  if (out == nullptr) return FF_FAIL;
  try {
    *out = new kiln::wordpulse::WordPulse();
  } catch (const std::bad_alloc&) {
    *out = nullptr;
    return FF_FAIL;
  }
  return FF_SUCCESS;
}

const ffgl::PluginRegistration registration(CreateInstance, "KW27", "Kiln WordPulse", 2, 1, 1, 0,
                                            FF_EFFECT, "", "");

}  // namespace
