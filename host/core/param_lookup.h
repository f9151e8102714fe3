// Finding the parameter a user means by a name typed on the command line, and
// the nearest names when there is none.
#pragma once

#include <string>
#include <vector>

#include "host/core/plugin_host.h"

namespace kiln::host {

// The exact name, then the display name, then a name or display name that
// differs only in case or in spaces for underscores ("beats per word" is
// "Beats_Per_Word"). Null when none matches.
const ParameterInfo* resolveParameter(const std::vector<ParameterInfo>& parameters,
                                      const std::string& name);

// The `count` candidates closest to `text` by edit distance, ignoring case and
// treating spaces and underscores alike; ties keep the candidates' order.
std::vector<std::string> nearestWords(const std::vector<std::string>& candidates,
                                      const std::string& text, size_t count);

// "a, b, c" (a list for messages).
std::string joinWords(const std::vector<std::string>& words);

}  // namespace kiln::host
