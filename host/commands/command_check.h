// kiln-host check: whether a plugin keeps the host contract. One line per
// check (passed, or FAILED with the reason); exit status 0 only when all
// pass.
#pragma once

#include <string>
#include <vector>

namespace kiln::host::cli {

int runCheck(const std::vector<std::string>& args);

}  // namespace kiln::host::cli
