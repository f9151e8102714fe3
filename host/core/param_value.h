// Values typed by a user for a parameter ("0.5", "Black", "hello").
#pragma once

#include <optional>
#include <string>

#include "host/core/plugin_host.h"

namespace kiln::host {

// Text and file parameters take the text as it stands. Option parameters take
// a number or an entry label (exact first, then ignoring case), which becomes
// that entry's value. Every other type takes a number; boolean and event
// types also take on/off and true/false. Nothing, with a reason in *error,
// when the text does not fit.
// An option label that matches none names the valid labels (the nearest
// ones of a long list).
std::optional<ParameterValue> parseParameterValue(const ParameterInfo& parameter,
                                                  const std::string& text, std::string* error);

// A number as messages and tables show it ("%g").
std::string formatNumber(float value);

// Lists longer than this are shortened in messages and in `info`.
inline constexpr size_t kShortListEntries = 12;

// Why a value a host may well send (plugins take them) is still suspect: a
// number outside the parameter's range or an option value that is no entry
// index. Empty when the value is fine.
std::string valueWarning(const ParameterInfo& parameter, const ParameterValue& value);

}  // namespace kiln::host
