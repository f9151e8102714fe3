// Scope-bound test helpers with no GL: an environment variable put back on
// scope exit, a fresh temporary folder removed with its contents, and temp
// paths of this process's own.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kiln::testing {

// A path in the system temp folder for a file or folder of a fixed `name`,
// unique to this process: test processes run side by side (ctest -j, or two
// builds' suites at once) never write the same file.
inline std::string processTempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kiln-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

class ScopedEnv {
 public:
  // Sets (or, with nothing, unsets) `name` until the end of the scope.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A fresh empty folder under the system temp folder ("kiln-test-XXXXXX"),
// removed with everything in it at scope exit. The path is empty when the
// folder could not be made.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiln-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of `name` inside the folder, as text.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The folder as a family-folder entry: ends in the separator.
  std::string folder() const { return str() + separator(); }
  // A sub-folder `name`, created, ending in the separator.
  std::string folder(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
    return (path_ / name).string() + separator();
  }

 private:
  static char separator() { return static_cast<char>(std::filesystem::path::preferred_separator); }

  std::filesystem::path path_;
};

}  // namespace kiln::testing
