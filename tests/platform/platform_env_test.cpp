// Environment variables and the Documents folder as the XDG settings give it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "scoped.h"

namespace {

using kiln::testing::ScopedEnv;
using kiln::testing::TempDir;

// The return type is optional, so a variable that is set to nothing comes back as an empty string,
// while a missing one comes back as nullopt. The third value carries backslashes and a two-byte
// UTF-8 character, which must come back byte for byte.
TEST(GetEnv, TellsUnsetFromEmpty) {
  {
    ScopedEnv unset("KILN_PLATFORM_TEST_VAR", std::nullopt);
    EXPECT_EQ(platform::getEnv("KILN_PLATFORM_TEST_VAR"), std::nullopt);
  }
  {
    ScopedEnv empty("KILN_PLATFORM_TEST_VAR", std::string());
    EXPECT_EQ(platform::getEnv("KILN_PLATFORM_TEST_VAR"), std::string());
  }
  {
    ScopedEnv value("KILN_PLATFORM_TEST_VAR", std::string("C:\\Users\\J\xC3\xBCrgen"));
    EXPECT_EQ(platform::getEnv("KILN_PLATFORM_TEST_VAR"), std::string("C:\\Users\\J\xC3\xBCrgen"));
  }
  // A null name counts as an unset variable.
  EXPECT_EQ(platform::getEnv(nullptr), std::nullopt);
}

// Placeholders in the table, replaced by the test's temporary folder.
constexpr const char* kTemp = "<tmp>";

// One row of the table. For the three variables nullopt means unset, which differs from an empty
// string, and for userDirsFolder it means that no user-dirs.dirs is written, so userDirs is then
// ignored. An empty expected string means that no Documents folder can be worked out.
struct DocumentsCase {
  const char* label;
  std::optional<std::string> home;            // "<tmp>/home" style values
  std::optional<std::string> documentsDir;    // XDG_DOCUMENTS_DIR
  std::optional<std::string> configHome;      // XDG_CONFIG_HOME
  std::optional<std::string> userDirsFolder;  // where user-dirs.dirs is written
  std::string userDirs;                       // its content
  std::string expected;
};
// GoogleTest finds this overload by argument type and prints the label instead of a dump of the
// struct.
void PrintTo(const DocumentsCase& c, std::ostream* os) { *os << c.label; }

// Replaces each placeholder, so "<tmp>/h" with a folder /tmp/a becomes /tmp/a/h. The search starts
// again from the front after each replacement, so temp must not itself contain the placeholder or
// the loop would never end.
std::string expand(const std::string& text, const std::string& temp) {
  std::string out = text;
  for (size_t pos = out.find(kTemp); pos != std::string::npos; pos = out.find(kTemp)) {
    out.replace(pos, std::char_traits<char>::length(kTemp), temp);
  }
  return out;
}

// Passes nullopt through, so a variable that a row leaves unset isn't turned into an empty one.
std::optional<std::string> expand(const std::optional<std::string>& text, const std::string& temp) {
  if (!text) return std::nullopt;
  return expand(*text, temp);
}

class DocumentsFolder : public ::testing::TestWithParam<DocumentsCase> {};

// Builds the world a row describes, first the optional user-dirs.dirs and then the three
// variables, and asks for the folder once. The ScopedEnv objects are named locals, so they are
// still alive when documentsFolder runs.
TEST_P(DocumentsFolder, FollowsXdgSettings) {
  const DocumentsCase& c = GetParam();
  TempDir temp;
  // With an empty path "<tmp>/h" would expand to /h, and the test would write at the root of the
  // file system.
  ASSERT_FALSE(temp.str().empty());
  if (c.userDirsFolder) {
    const std::string folder = expand(*c.userDirsFolder, temp.str());
    std::filesystem::create_directories(folder);
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // documentsFolder can look for it.
    std::ofstream(folder + "/user-dirs.dirs", std::ios::binary) << c.userDirs;
  }
  ScopedEnv home("HOME", expand(c.home, temp.str()));
  ScopedEnv documents("XDG_DOCUMENTS_DIR", expand(c.documentsDir, temp.str()));
  ScopedEnv config("XDG_CONFIG_HOME", expand(c.configHome, temp.str()));
  EXPECT_EQ(platform::documentsFolder(), expand(c.expected, temp.str()));
}

// The documents entry sits between two others, so the right key has to be picked out. It also
// needs $HOME expanded and its non-ASCII bytes kept: with HOME as <tmp>/h it gives
// "<tmp>/h/Dokumente é".
const char kStandardUserDirs[] =
    "# This file is written by xdg-user-dirs-update\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xC3\xA9\"\n"
    "XDG_MUSIC_DIR=\"$HOME/Music\"\n";

// The rows fix the order of sources: a non-empty XDG_DOCUMENTS_DIR, then user-dirs.dirs, then
// Documents under HOME, and an empty result when none of them works. A trailing slash is dropped,
// so /data/Docs/ gives /data/Docs and a HOME of <tmp>/h/ gives no double slash. In the row with
// four unusable lines one is commented out, one is relative, one names $HOMEX rather than $HOME,
// and one lacks its closing quote. Labels become part of the test names, so they must be unique
// and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentsFolder,
    ::testing::Values(
        DocumentsCase{"variable_wins", "<tmp>/h", "/data/Docs/", std::nullopt, "<tmp>/h/.config",
                      kStandardUserDirs, "/data/Docs"},
        DocumentsCase{"empty_variable_ignored", "<tmp>/h", "", std::nullopt, std::nullopt, "",
                      "<tmp>/h/Documents"},
        DocumentsCase{"user_dirs_in_default_config", "<tmp>/h", std::nullopt, std::nullopt,
                      "<tmp>/h/.config", kStandardUserDirs, "<tmp>/h/Dokumente \xC3\xA9"},
        DocumentsCase{"user_dirs_in_config_home", "<tmp>/h", std::nullopt, "<tmp>/cfg", "<tmp>/cfg",
                      "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
        DocumentsCase{"relative_config_home_ignored", "<tmp>/h", std::nullopt, "cfg",
                      "<tmp>/h/.config", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "<tmp>/h/Papers"},
        DocumentsCase{"last_assignment_wins", "<tmp>/h", std::nullopt, std::nullopt,
                      "<tmp>/h/.config",
                      "XDG_DOCUMENTS_DIR=\"$HOME/First\"\n  XDG_DOCUMENTS_DIR=\"${HOME}/Second\"\n",
                      "<tmp>/h/Second"},
        DocumentsCase{"escaped_quote_and_crlf", "<tmp>/h", std::nullopt, std::nullopt,
                      "<tmp>/h/.config", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\r\n",
                      "<tmp>/h/My \"Docs\""},
        DocumentsCase{"commented_and_relative_lines_ignored", "<tmp>/h", std::nullopt, std::nullopt,
                      "<tmp>/h/.config",
                      "#XDG_DOCUMENTS_DIR=\"/commented\"\nXDG_DOCUMENTS_DIR=\"Documents\"\n"
                      "XDG_DOCUMENTS_DIR=\"$HOMEX/x\"\nXDG_DOCUMENTS_DIR=\"/unterminated\n",
                      "<tmp>/h/Documents"},
        DocumentsCase{"no_file_means_home_documents", "<tmp>/h/", std::nullopt, std::nullopt,
                      std::nullopt, "", "<tmp>/h/Documents"},
        DocumentsCase{"no_home_absolute_entry_still_used", std::nullopt, std::nullopt, "<tmp>/cfg",
                      "<tmp>/cfg", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
        DocumentsCase{"no_home_home_entry_unusable", std::nullopt, std::nullopt, "<tmp>/cfg",
                      "<tmp>/cfg", kStandardUserDirs, ""},
        DocumentsCase{"nothing_known", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "",
                      ""}),
    [](const auto& tp) { return std::string(tp.param.label); });

}  // namespace
