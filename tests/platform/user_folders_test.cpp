#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A fake shell and environment that count how often the shell is asked.
struct FakeSystem {
  std::string documents;
  std::map<std::string, std::string> env;
  int shellCalls = 0;

  FolderSources sources() {
    return {[this] {
              ++shellCalls;
              return documents;
            },
            [this](const char* name) -> std::optional<std::string> {
              auto it = env.find(name);
              if (it == env.end()) return std::nullopt;
              return it->second;
            }};
  }
};

TEST(FamilyFolders, WindowsOrderIsShellThenOneDriveProfilePublic) {
  FakeSystem sys;
  sys.documents = "C:\\Users\\ana\\Documents";
  sys.env = {{"PUBLIC", "C:\\Users\\Public"},
             {"USERPROFILE", "C:\\Users\\ana"},
             {"OneDrive", "C:\\Users\\ana\\OneDrive"}};
  FamilyFolderBuilder builder(sys.sources(), /*windowsLayout=*/true);
  std::vector<std::string> list;
  builder.fill(list);
  EXPECT_EQ(list, (std::vector<std::string>{
                      "C:\\Users\\ana\\Documents\\KilnFX\\",
                      "C:\\Users\\ana\\OneDrive\\Documents\\KilnFX\\",
                      "C:\\Users\\ana\\Documents\\KilnFX\\",  // duplicates are kept
                      "C:\\Users\\Public\\Documents\\KilnFX\\",
                  }));
}

TEST(FamilyFolders, MissingCandidatesDropOutWithoutReordering) {
  FakeSystem sys;  // shell fails: no Documents
  sys.env = {{"USERPROFILE", "C:\\Users\\bo"}, {"PUBLIC", "C:\\Users\\Public"}};
  FamilyFolderBuilder builder(sys.sources(), true);
  std::vector<std::string> list;
  builder.fill(list);
  EXPECT_EQ(list, (std::vector<std::string>{"C:\\Users\\bo\\Documents\\KilnFX\\",
                                            "C:\\Users\\Public\\Documents\\KilnFX\\"}));
}

TEST(FamilyFolders, EmptyListRefillsFromEnvironmentButAsksShellOnce) {
  FakeSystem sys;
  FamilyFolderBuilder builder(sys.sources(), true);
  std::vector<std::string> list;
  builder.refillIfEmpty(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(sys.shellCalls, 1);

  sys.documents = "C:\\Late";  // the shell would answer now, but is not asked again
  sys.env["USERPROFILE"] = "C:\\Users\\cy";
  builder.refillIfEmpty(list);
  EXPECT_EQ(sys.shellCalls, 1);
  EXPECT_EQ(list, std::vector<std::string>{"C:\\Users\\cy\\Documents\\KilnFX\\"});

  sys.env["PUBLIC"] = "C:\\Users\\Public";  // a filled list never changes
  builder.refillIfEmpty(list);
  EXPECT_EQ(list.size(), 1u);
}

TEST(FamilyFolders, PosixLayoutUsesDocumentsThenHome) {
  FakeSystem sys;
  sys.documents = "/home/di/Dokumente";
  sys.env = {{"HOME", "/home/di"}, {"USERPROFILE", "ignored"}};
  FamilyFolderBuilder builder(sys.sources(), false);
  std::vector<std::string> list;
  builder.fill(list);
  EXPECT_EQ(list,
            (std::vector<std::string>{"/home/di/Dokumente/KilnFX/", "/home/di/Documents/KilnFX/"}));
}

TEST(FamilyFolders, ProcessListEndsEveryEntryInSeparator) {
  for (const std::string& folder : familyFolders()) {
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
    EXPECT_NE(folder.find("KilnFX"), std::string::npos) << folder;
  }
  EXPECT_EQ(familyFolders(), familyFolders());
}

// Instances on several render threads may ask first at the same time; each
// gets the whole list (ctest runs this in a fresh process, so the first
// calls here are the ones that fill it).
TEST(FamilyFolders, ConcurrentFirstCallsAgree) {
  std::vector<std::vector<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (auto& list : seen) threads.emplace_back([&list] { list = familyFolders(); });
  for (auto& t : threads) t.join();
  for (const auto& list : seen) EXPECT_EQ(list, seen.front());
}

TEST(WidenPath, Utf8AndAnsiInputs) {
  EXPECT_EQ(widenPath(""), L"");
  EXPECT_EQ(widenPath("C:\\Users\\Jos\xC3\xA9\\Documents"), L"C:\\Users\\Jos\u00E9\\Documents");
  // Not valid UTF-8: taken through the local code page instead of dropped.
  EXPECT_FALSE(widenPath("C:\\Users\\Jos\xE9").empty());
}

}  // namespace
}  // namespace platform
