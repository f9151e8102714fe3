/*
 * Turns typed text into a ParameterValue by trying the readings a parameter's type allows in a
 * fixed order: plain text, entry labels, on and off words, then a number. An error message is
 * built only after all of them have failed, with near labels supplied by nearestWords.
 * valueWarning is a separate check on a parsed value: it reports a number out of bounds but
 * neither changes nor refuses it.
 */
#include "host/core/param_value.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/core/param_lookup.h"

namespace kiln::host {
namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The whole text must be one finite number. Leading white space is refused by hand because strtod
// would skip it; the end test refuses "5x", ERANGE refuses "1e999", and isfinite refuses "inf" and
// "nan".
std::optional<float> parseNumber(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return static_cast<float>(value);
}

}  // namespace

std::string formatNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::optional<ParameterValue> parseParameterValue(const ParameterInfo& parameter,
                                                  const std::string& text, std::string* error) {
  ParameterValue value;
  if (parameter.isText()) {
    value.isText = true;
    value.text = text;
    return value;
  }
  if (parameter.type == FF_TYPE_OPTION) {
    // An exact label anywhere in the list wins over an earlier one that differs in case. Labels
    // also come before numbers: if an entry labelled "2" has the value 5, typing 2 gives 5.
    for (int pass = 0; pass < 2; ++pass) {
      for (const ParameterOption& option : parameter.options) {
        if (pass == 0 ? option.label == text : equalsIgnoringCase(option.label, text)) {
          value.number = option.value;
          return value;
        }
      }
    }
  }
  if (parameter.type == FF_TYPE_BOOLEAN || parameter.type == FF_TYPE_EVENT) {
    for (const char* on : {"on", "true", "yes"}) {
      if (equalsIgnoringCase(text, on)) {
        value.number = 1;
        return value;
      }
    }
    for (const char* off : {"off", "false", "no"}) {
      // The value goes back as constructed, so these words rely on ParameterValue's initial
      // number.
      if (equalsIgnoringCase(text, off)) return value;
    }
  }
  // Options and booleans arrive here too when no word matched. The range is not checked, so
  // callers that care ask valueWarning.
  if (auto number = parseNumber(text)) {
    value.number = *number;
    return value;
  }
  if (error) {
    *error = "\"" + text + "\" is not a value for " + parameterTypeWord(parameter.type) +
             " parameter " + parameter.name;
    if (parameter.type == FF_TYPE_OPTION) {
      std::vector<std::string> labels;
      for (const ParameterOption& option : parameter.options) labels.push_back(option.label);
      if (labels.size() <= kShortListEntries) {
        *error += "; its entries are: " + joinWords(labels) + " (or a number)";
      } else {
        *error += "; the nearest of its " + std::to_string(labels.size()) +
                  " entries are: " + joinWords(nearestWords(labels, text, 5)) +
                  " (info PLUGIN --param " + parameter.name + " lists them all)";
      }
    }
  }
  return std::nullopt;
}

std::string valueWarning(const ParameterInfo& parameter, const ParameterValue& value) {
  if (value.isText) return "";
  const std::string shown = parameter.name + "=" + formatNumber(value.number);
  if (parameter.type == FF_TYPE_OPTION && !parameter.options.empty()) {
    // Entry values need not be in order, so both bounds are searched for: values 4, 0 and 2 give 0
    // .. 4, and 7 draws the warning.
    float low = parameter.options[0].value, high = low;
    for (const ParameterOption& option : parameter.options) {
      low = std::min(low, option.value);
      high = std::max(high, option.value);
    }
    if (value.number < low || value.number > high) {
      return shown + " is no entry of " + parameter.name + " (" + formatNumber(low) + " .. " +
             formatNumber(high) + "); sent as it is";
    }
    return "";
  }
  // Both ends belong to the range, so a value equal to min or max passes.
  if (parameter.hasRange && (value.number < parameter.min || value.number > parameter.max)) {
    return shown + " is outside its range " + formatNumber(parameter.min) + " .. " +
           formatNumber(parameter.max) + "; sent as it is";
  }
  return "";
}

}  // namespace kiln::host
