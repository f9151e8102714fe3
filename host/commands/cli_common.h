// What the kiln-host commands share: exit statuses, messages and the
// plugin's log lines on standard error, and finding a parameter by name.
#pragma once

#include <string>

#include "host/core/plugin_host.h"

namespace kiln::host::cli {

inline constexpr int kExitUsage = 2;    // the command line or a file it names cannot be used
inline constexpr int kExitFailure = 1;  // a failure while running

// After a usage error: one line pointing at --help, not the whole usage.
extern const char* const kSeeHelp;

// Prints "kiln-host: MESSAGE" and answers `code`.
int fail(int code, const std::string& message);
void warn(const std::string& message);

// Whether standard error is a terminal: the progress line is rewritten in
// place there; a log gets a plain line every few seconds instead.
bool stderrIsTerminal();

// What the plugin said through its log function since the last call, one
// line each, prefixed "plugin:".
void printPluginLog();

// "1 frame", "2 frames".
std::string countOf(long n, const char* one, const char* many);

// Messages name the plugin as the user gave it ("info PLUGIN" becomes
// "kiln-host info PATH").
std::string withPluginPath(std::string text, const std::string& path);

// The parameter `name` means, or a usage message naming the nearest ones.
const ParameterInfo* lookUp(const Plugin& plugin, const std::string& name, std::string* error);

}  // namespace kiln::host::cli
