// Cues for a render: parameter changes at a moment of the clip, given as
// "WHEN:NAME[=VALUE]" on the command line (--cue) or one a line in a file
// (--cues). WHEN is seconds ("2.5s") or a frame number ("f75", frames
// counted from 1 as the output files are). A button (event parameter)
// without a value is pressed: on at its frame, off at the next, as a host's
// button is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/core/param_value.h"
#include "host/core/plugin_host.h"

namespace kiln::host {

struct Cue {
  bool atFrame = false;
  int frame = 0;                     // with atFrame: the frame's number, from 1
  double seconds = 0.0;              // otherwise: the first frame at or after this time
  std::string name;                  // the parameter as written
  std::optional<std::string> value;  // none: a press
  std::string origin;                // "--cue" or "FILE:LINE", for messages
};

// One cue; nothing, with the reason, when the text is not of that form.
std::optional<Cue> parseCue(const std::string& text, const std::string& origin, std::string* error);

// The cues of a file: one a line; '#' starts a comment; blank lines are
// skipped. False, with the reason (naming the line), on the first bad one or
// when the file cannot be read.
bool readCueFile(const std::string& path, std::vector<Cue>& cues, std::string* error);

// A cue bound to its parameter and value, by the frame index (from 0) it
// acts on.
struct ScheduledCue {
  int frameIndex = 0;
  const ParameterInfo* parameter = nullptr;
  ParameterValue value;
  bool press = false;  // a button pressed: set off again on the next frame
};

// Binds every cue to the plugin's parameters for a clip at `fps`: a name
// the plugin does not have gets the nearest names in the message, as does a
// value its parameter does not take; a value is needed for anything but a
// button. Cues keep their order within a frame.
bool scheduleCues(const std::vector<Cue>& cues, const Plugin& plugin, double fps,
                  std::vector<ScheduledCue>& scheduled, std::string* error);

// The frame index a cue acts on at `fps`.
int cueFrameIndex(const Cue& cue, double fps);

}  // namespace kiln::host
