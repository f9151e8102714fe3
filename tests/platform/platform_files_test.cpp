// Folder listing, file status, opening and whole-file reading on a temporary
// folder that holds a non-ASCII file name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <fstream>

#include "platform/platform.h"
#include "scoped.h"

namespace {

using kiln::testing::TempDir;

// Holds UTF-8 sequences of two, three and four bytes. The literal is split before the "e" because
// a hex escape takes in every hex digit that follows, so \x9Fe would be read as one number.
const std::string kUnicodeName =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC \xF0\x9F\x98\x80.txt";
// A fixed time in whole seconds lets the status test compare for equality instead of within a
// range.
constexpr int64_t kModified = 1600000000;

// Each test starts with a folder of three entries: a five-byte file with the Unicode name, an
// empty file and a subfolder. Tests that count or list entries depend on exactly this set.
class PlatformFiles : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body. The time is set after the file is
  // written, because writing would move it to the present again.
  void SetUp() override {
    ASSERT_FALSE(temp_.str().empty());
    write(kUnicodeName, "hello");
    write("empty.bin", "");
    ASSERT_EQ(mkdir((temp_ / "sub").c_str(), 0755), 0);
    utimbuf times{kModified, kModified};
    ASSERT_EQ(utime((temp_ / kUnicodeName).c_str(), &times), 0);
  }

  // The stream is a temporary, so the file is closed and complete when this returns.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(temp_ / name, std::ios::binary) << content;
  }

  TempDir temp_;
};

TEST_F(PlatformFiles, ListsEntriesWithoutDotsAndMarksFolders) {
  // A trailing slash on the folder must make no difference to the result.
  for (const std::string& folder : {temp_.str(), temp_.str() + "/"}) {
    std::vector<platform::DirEntry> entries = platform::listDirectory(folder);
    // Folder order is up to the file system, so the entries are sorted by bytes before they are
    // checked by index: "G" is 0x47, "e" is 0x65 and "s" is 0x73.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u) << folder;
    EXPECT_EQ(entries[0].name, kUnicodeName);
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "empty.bin");
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_TRUE(entries[2].isDirectory);
  }
  // A failed listing gives the same empty result as a folder without entries, so a caller can't
  // tell the two apart from this call.
  EXPECT_TRUE(platform::listDirectory(temp_ / "missing").empty());
  EXPECT_TRUE(platform::listDirectory(temp_ / kUnicodeName).empty());  // a file, not a folder
}

TEST_F(PlatformFiles, StatusGivesSizeTimeAndKind) {
  const auto file = platform::fileStatus(temp_ / kUnicodeName);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(file->modified, kModified);
  EXPECT_FALSE(file->isDirectory);

  const auto folder = platform::fileStatus(temp_ / "sub");
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->isDirectory);

  EXPECT_EQ(platform::fileStatus(temp_ / "missing.png"), std::nullopt);
  EXPECT_EQ(platform::fileStatus(""), std::nullopt);
}

// Writes one line, appends another through a second handle and reads both back, which shows that
// "ab" keeps the existing content. The name starts with non-ASCII characters as well as holding
// them further on.
TEST_F(PlatformFiles, OpenFileWritesAndReadsUnicodePaths) {
  const std::string path = temp_ / ("\xC3\xA9t\xC3\xA9 " + kUnicodeName);
  std::FILE* out = platform::openFile(path, "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("line\n", out);
  std::fclose(out);
  std::FILE* append = platform::openFile(path, "ab");
  ASSERT_NE(append, nullptr);
  std::fputs("more\n", append);
  std::fclose(append);

  std::vector<unsigned char> data;
  ASSERT_TRUE(platform::readFile(path, data, 1024));
  EXPECT_EQ(std::string(data.begin(), data.end()), "line\nmore\n");

  // Opening doesn't create parent folders, and a failure is a null pointer.
  EXPECT_EQ(platform::openFile(temp_ / "missing/x.txt", "rb"), nullptr);
  EXPECT_EQ(platform::openFile("", "rb"), nullptr);
}

struct ReadCase {
  const char* label;
  size_t size;    // bytes written to the file
  uint64_t cap;   // maxBytes
  bool expected;  // read succeeds
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ReadFileCap : public ::testing::TestWithParam<ReadCase> {};

// The cap is inclusive: 5 bytes with a cap of 5 are read, while 6 bytes with a cap of 5 fail
// outright instead of giving the first 5.
TEST_P(ReadFileCap, AcceptsUpToTheCapOnly) {
  const ReadCase& c = GetParam();
  TempDir temp;
  std::string content(c.size, '\0');
  // The bytes run 3, 10, 17 and so on, wrapping at 256. As 7 is odd, the large cases go through
  // all 256 values, including NUL and both line-end characters.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
  std::ofstream(temp / "data.bin", std::ios::binary) << content;

  std::vector<unsigned char> data{1, 2, 3};  // stale content must not survive
  EXPECT_EQ(platform::readFile(temp / "data.bin", data, c.cap), c.expected);
  if (c.expected) {
    EXPECT_EQ(std::string(data.begin(), data.end()), content);
  } else {
    // A refused read leaves nothing behind, neither the stale bytes nor a part of the file.
    EXPECT_TRUE(data.empty());
  }
}

// 200,000 bytes spans several read chunks.
INSTANTIATE_TEST_SUITE_P(Table, ReadFileCap,
                         ::testing::Values(ReadCase{"empty_with_zero_cap", 0, 0, true},
                                           ReadCase{"one_byte_with_zero_cap", 1, 0, false},
                                           ReadCase{"exactly_the_cap", 5, 5, true},
                                           ReadCase{"one_over_the_cap", 6, 5, false},
                                           ReadCase{"large_exact", 200000, 200000, true},
                                           ReadCase{"large_one_over", 200000, 199999, false},
                                           ReadCase{"large_unbounded", 200000, UINT64_MAX, true}),
                         [](const auto& tp) { return std::string(tp.param.label); });

// The vector starts non-empty to show that a missing path clears it. An empty file also leaves it
// empty, so the return value is what separates success from failure.
TEST_F(PlatformFiles, ReadFileFailsOnMissingPathsAndFolders) {
  std::vector<unsigned char> data{9};
  EXPECT_FALSE(platform::readFile(temp_ / "missing.bin", data, 1024));
  EXPECT_TRUE(data.empty());
  // Linux lets fopen open a folder for reading and fails at the read itself, so a successful open
  // is no proof that the path can be read.
  EXPECT_FALSE(platform::readFile(temp_ / "sub", data, 1024));
  EXPECT_TRUE(platform::readFile(temp_ / "empty.bin", data, 1024));
  EXPECT_TRUE(data.empty());
}

}  // namespace
