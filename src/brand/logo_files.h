// Which logo file to show: the "Logo" parameter's path, cleaned of what a
// drag-and-drop or a pasted path brings along, or the first default name
// found in the effect-family folders. Pure file-system work, no GL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kiln::brand {

// Tried in this order inside each family folder.
inline constexpr std::array<const char*, 6> kDefaultLogoNames = {
    "logo.png", "Logo.png", "LOGO.png", "logo.jpg", "logo.jpeg", "Logo.jpg"};

// Trailing line feeds, carriage returns, spaces and quotes go, then leading
// spaces and quotes, then one exact "file://" prefix. Nothing else changes:
// no percent-decoding, no slash conversion.
std::string normaliseLogoPath(const std::string& text);

// A narrow path as the platform's file calls should see it: UTF-8 stays as
// it is; text that is not valid UTF-8 is read in the local code page (the
// family folders built from the environment may be either).
std::string fileSystemPath(const std::string& narrow);

// mtime * 1000003 + size + 1 of the file, or 0 when it cannot be stat'ed.
// Any change of modification time or size changes the stamp.
int64_t fileStamp(const std::string& path);

struct LogoFile {
  std::string path;   // "" when nothing was found
  int64_t stamp = 0;  // fileStamp of path; 0 = no file
};

// The file a request names: the request itself when it is not empty (even
// when it does not exist: then no default name is searched), else the first
// folder + default name whose stamp is non-zero, folders in order and names
// in order inside each folder.
LogoFile resolveLogoFile(const std::string& request, const std::vector<std::string>& folders);
// The same into `out`, reusing its storage: a repeated look at the same
// folders makes no allocation once the path has grown to its longest.
void resolveLogoFile(const std::string& request, const std::vector<std::string>& folders,
                     LogoFile& out);

}  // namespace kiln::brand
