#include "host/commands/cli_common.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/core/param_lookup.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kiln::host::cli {

const char* const kSeeHelp = "(kiln-host --help lists every option)";

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "kiln-host: %s\n", message.c_str());
  return code;
}

void warn(const std::string& message) {
  std::fprintf(stderr, "kiln-host: warning: %s\n", message.c_str());
}

// What the plugin said through its log function since the last call, one
// line each, prefixed "plugin:". The carriage return and padding cover a
// progress line.
// Whether standard error is a terminal: the progress line is rewritten in
// place there; a log gets a plain line every few seconds instead.
bool stderrIsTerminal() {
#if defined(_WIN32)
  static const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
  static const bool terminal = isatty(fileno(stderr)) != 0;
#endif
  return terminal;
}

void printPluginLog() {
  for (std::string line : Plugin::takeLog()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (stderrIsTerminal()) {
      std::fprintf(stderr, "\rplugin: %-60s\n", line.c_str());
    } else {
      std::fprintf(stderr, "plugin: %s\n", line.c_str());
    }
  }
}

// "1 frame", "2 frames".
std::string countOf(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Messages name the plugin as the user gave it.
std::string withPluginPath(std::string text, const std::string& path) {
  const std::string placeholder = "info PLUGIN";
  if (const size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), "kiln-host info " + path);
  }
  return text;
}

// The parameter `name` means, or a usage message naming the nearest ones.
const ParameterInfo* lookUp(const Plugin& plugin, const std::string& name, std::string* error) {
  if (const ParameterInfo* p = resolveParameter(plugin.parameters(), name)) return p;
  std::vector<std::string> names;
  for (const ParameterInfo& p : plugin.parameters()) names.push_back(p.name);
  *error = "unknown parameter " + name +
           "; the nearest are: " + joinWords(nearestWords(names, name, 3)) +
           " (info PLUGIN lists them all)";
  return nullptr;
}

}  // namespace kiln::host::cli
