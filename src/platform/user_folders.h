// The effect family's user folder ("KilnFX" under the user's Documents) as an
// ordered list of candidates. Documents may be redirected or unknown to the
// shell, so consumers probe every candidate in order for the file they want.
// Entries are absolute folder paths ending in the platform separator, so a
// file path is folder + name. Entries are not checked for existence and
// duplicates are kept (a duplicate costs one extra probe).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where the candidates come from: the shell's Documents folder (empty when
// unknown) and the environment. Injected so the order and the ask-once rule
// can be exercised without touching the process.
struct FolderSources {
  std::function<std::string()> documents;
  std::function<std::optional<std::string>(const char* name)> env;
};

// Builds the candidate list. The shell is asked for Documents at most once
// per builder; fill() may run again (while the list stays empty) and then
// re-reads only the environment.
class FamilyFolderBuilder {
 public:
  FamilyFolderBuilder(FolderSources sources, bool windowsLayout);

  // Appends the candidates to `list`, in order: shell Documents; on Windows
  // then OneDrive, USERPROFILE and PUBLIC Documents; elsewhere $HOME/Documents.
  void fill(std::vector<std::string>& list);

  // Fills `list` when it is empty; a list holding entries never changes.
  void refillIfEmpty(std::vector<std::string>& list);

 private:
  FolderSources sources_;
  bool windows_;
  bool shellAsked_ = false;
  std::string documents_;
};

// A copy of the process-wide list, filled on the first call and again on
// later calls while it is empty. Called on render threads; the list and its
// builder are behind one lock that is never held with any other.
std::vector<std::string> familyFolders();

// A narrow path (UTF-8, or the local ANSI code page when it is not valid
// UTF-8) as a wide path for the file system. Empty input gives empty output.
std::wstring widenPath(const std::string& narrow);

}  // namespace platform
