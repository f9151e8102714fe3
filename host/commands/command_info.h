// kiln-host info: what a plugin offers, as a table, one parameter's entries,
// Markdown or JSON.
#pragma once

#include <string>
#include <vector>

namespace kiln::host::cli {

int runInfo(const std::vector<std::string>& args);

}  // namespace kiln::host::cli
