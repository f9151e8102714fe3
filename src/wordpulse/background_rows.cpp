/*
 * Settles at the first call whether text changes are synchronous and keeps that answer in a
 * static.
 */
#include "wordpulse/background_rows.h"

#include "ffgl/clock.h"
#include "platform/platform.h"

namespace kiln::wordpulse {

bool textChangesOnRenderThread() {
  static const bool sync =
      platform::getEnv("KILN_WORDPULSE_SYNC_TEXT") == "1" || ffglqs::OfflineRenderEnabled();
  return sync;
}

}  // namespace kiln::wordpulse
