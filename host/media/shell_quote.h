// One argument for the command interpreter that popen runs (sh on POSIX
// systems, cmd on Windows).
#pragma once

#include <string>

namespace kiln::host {

inline std::string shellQuoted(const std::string& text) {
#if defined(_WIN32)
  return "\"" + text + "\"";
#else
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
#endif
}

}  // namespace kiln::host
