/*
 * Tries the words a parameter's type knows first and a plain number last. Text parameters return
 * before any parsing, and an option label or an on/off word returns as soon as it matches. What is
 * left has to read as a number from its first character to its last; when it does not, the error
 * text is written, if the caller asked for one.
 */
#include "param_value.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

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

std::optional<float> parseNumber(const std::string& text) {
  // strtod skips leading spaces by itself, so " 0.5" is turned away here; "0.5x" fails below
  // because end stops before the x.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  // strtod sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
    return std::nullopt;
  }
  return static_cast<float>(value);
}

}  // namespace

std::optional<ParameterValue> parseParameterValue(const ParameterInfo& parameter,
                                                  const std::string& text, std::string* error) {
  ParameterValue value;
  if (parameter.isText()) {
    value.isText = true;
    value.text = text;
    return value;
  }
  if (parameter.type == FF_TYPE_OPTION) {
    // Two full passes: with the labels "red" and "Red", the text "Red" picks the second entry, not
    // the first that matches ignoring case. A label also wins over a number, so an entry labelled
    // "2" with value 5 gives 5.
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
      if (equalsIgnoringCase(text, off)) return value;
    }
  }
  if (auto number = parseNumber(text)) {
    value.number = *number;
    return value;
  }
  if (error) {
    *error = "\"" + text + "\" is not a value for " + parameterTypeWord(parameter.type) +
             " parameter " + parameter.name;
    if (parameter.type == FF_TYPE_OPTION) *error += " (give a number or an entry label)";
  }
  return std::nullopt;
}

}  // namespace kiln::host
