#include "platform/user_folders.h"

#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

#ifdef _WIN32
constexpr bool kWindowsLayout = true;
#else
constexpr bool kWindowsLayout = false;
#endif

constexpr const char* kFamily = "KilnFX";

}  // namespace

FamilyFolderBuilder::FamilyFolderBuilder(FolderSources sources, bool windowsLayout)
    : sources_(std::move(sources)), windows_(windowsLayout) {}

void FamilyFolderBuilder::fill(std::vector<std::string>& list) {
  if (!shellAsked_) {
    shellAsked_ = true;
    if (sources_.documents) documents_ = sources_.documents();
  }
  const std::string sep = windows_ ? "\\" : "/";
  const std::string underDocuments = sep + "Documents" + sep + kFamily + sep;
  if (!documents_.empty()) list.push_back(documents_ + sep + kFamily + sep);

  const auto fromEnv = [&](const char* name) {
    if (!sources_.env) return;
    if (const auto value = sources_.env(name)) list.push_back(*value + underDocuments);
  };
  if (windows_) {
    fromEnv("OneDrive");
    fromEnv("USERPROFILE");
    fromEnv("PUBLIC");
  } else {
    fromEnv("HOME");
  }
}

void FamilyFolderBuilder::refillIfEmpty(std::vector<std::string>& list) {
  if (list.empty()) fill(list);
}

std::vector<std::string> familyFolders() {
  static std::mutex mutex;
  static FamilyFolderBuilder builder(
      {[] { return documentsFolder(); }, [](const char* name) { return getEnv(name); }},
      kWindowsLayout);
  static std::vector<std::string> folders;
  // Render threads of several instances may ask at once, and an empty list
  // is filled again on the next call: both the builder and the list are
  // touched under the lock only, and callers get their own copy.
  std::lock_guard<std::mutex> lock(mutex);
  builder.refillIfEmpty(folders);
  return folders;
}

std::wstring widenPath(const std::string& narrow) {
  if (narrow.empty()) return {};
  if (auto wide = widenStrict(narrow)) return std::move(*wide);
  return widenAnsi(narrow);
}

}  // namespace platform
