// Word-strip rows composed on the process's background thread
// (BackgroundResult), and the switch that makes text changes in the frame.
#pragma once

#include "text/background_jobs.h"
#include "text/text_strip.h"

namespace kiln::wordpulse {

using BackgroundRows = kiln::text::BackgroundResult<kiln::text::RowBatch>;

// Whether text changes are made on the render thread in the frame that sees
// them, as an offline render that needs every frame exact wants: set by the
// environment variable KILN_WORDPULSE_SYNC_TEXT=1 or by FX_OFFLINE (any
// value), read once per process.
bool textChangesOnRenderThread();

}  // namespace kiln::wordpulse
