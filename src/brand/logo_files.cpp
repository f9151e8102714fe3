/*
 * Turns a logo request, or a list of folders, into a path and a stamp that tells whether the file
 * is there. resolveLogoFile gets each stamp from fileStamp, which sends a path that is not UTF-8
 * through fileSystemPath first; the path it reports keeps its original bytes. normaliseLogoPath
 * works on the text alone, and a request is resolved here exactly as given.
 */
#include "brand/logo_files.h"

#include "platform/platform.h"
#include "platform/user_folders.h"

namespace kiln::brand {

std::string normaliseLogoPath(const std::string& text) {
  const auto trailing = [](char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'';
  };
  const auto leading = [](char c) { return c == ' ' || c == '"' || c == '\''; };
  size_t end = text.size();
  while (end > 0 && trailing(text[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && leading(text[begin])) ++begin;
  std::string path = text.substr(begin, end - begin);
  constexpr std::string_view kFileScheme = "file://";
  if (path.compare(0, kFileScheme.size(), kFileScheme) == 0) path.erase(0, kFileScheme.size());
  return path;
}

std::string fileSystemPath(const std::string& narrow) {
  if (narrow.empty() || platform::widenStrict(narrow)) return narrow;
  const std::wstring wide = platform::widenPath(narrow);
  return wide.empty() ? narrow : platform::narrow(wide);
}

int64_t fileStamp(const std::string& path) {
  if (path.empty()) return 0;
  // A UTF-8 path is used as it is (no copy); others go through the code page.
  const auto status = platform::isValidUtf8(path) ? platform::fileStatus(path)
                                                  : platform::fileStatus(fileSystemPath(path));
  if (!status) return 0;
  // The 1 keeps an empty file with time 0 from giving 0, the mark of no file.
  return status->modified * 1000003 + static_cast<int64_t>(status->size) + 1;
}

void resolveLogoFile(const std::string& request, const std::vector<std::string>& folders,
                     LogoFile& out) {
  if (!request.empty()) {
    out.path.assign(request);
    out.stamp = fileStamp(request);
    return;
  }
  for (const std::string& folder : folders) {
    for (const char* name : kDefaultLogoNames) {
      // Folder and name are joined without a separator, so each folder must end in one.
      out.path.assign(folder).append(name);
      out.stamp = fileStamp(out.path);
      if (out.stamp != 0) return;
    }
  }
  out.path.clear();
  out.stamp = 0;
}

LogoFile resolveLogoFile(const std::string& request, const std::vector<std::string>& folders) {
  LogoFile file;
  resolveLogoFile(request, folders, file);
  return file;
}

}  // namespace kiln::brand
