// kiln-host render: frames of a plugin over the performer or a picture, with
// parameter values and cues, into PNG files, a GIF, an MP4 and a contact
// sheet.
#pragma once

#include <string>
#include <vector>

namespace kiln::host::cli {

int runRender(const std::vector<std::string>& args);

}  // namespace kiln::host::cli
