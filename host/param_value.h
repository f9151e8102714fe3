// Values typed by a user for a parameter ("0.5", "Black", "hello").
#pragma once

#include <optional>
#include <string>

#include "plugin_host.h"

namespace kiln::host {

// Text and file parameters take the text as it stands. Option parameters take
// a number or an entry label (exact first, then ignoring case), which becomes
// that entry's value. Every other type takes a number; boolean and event
// types also take on/off and true/false. Nothing, with a reason in *error,
// when the text does not fit.
std::optional<ParameterValue> parseParameterValue(const ParameterInfo& parameter,
                                                  const std::string& text, std::string* error);

}  // namespace kiln::host
