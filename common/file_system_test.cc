#include "common/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/os_file_system_test.h"

namespace common {
namespace {

// Twins (names that differ only in case) resolve alike however a program
// spells the name: every program then works on the same file.
TEST(MatchNameTest, FirstInByteOrderHoweverTheNameIsSpelled) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    const char* wanted;
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {"none", {"VOK.SET", "ZIBBA.SYS"}, "zibba.idx", std::nullopt},
      {"other case", {"ZIBBA.IDX"}, "zibba.idx", "ZIBBA.IDX"},
      {"twins, asked in lower case",
       {"zibba.idx", "Zibba.Idx", "ZIBBA.IDX"},
       "zibba.idx",
       "ZIBBA.IDX"},
      {"twins, asked in upper case", {"zibba.idx", "ZIBBA.IDX"}, "ZIBBA.IDX", "ZIBBA.IDX"},
      {"byte order decides", {"zibba.IDX", "ZIBBA.idx", "Zibba.idx"}, "zibba.idx", "ZIBBA.idx"},
      {"listing order does not", {"Zibba.idx", "ZIBBA.idx", "zibba.IDX"}, "zibba.idx", "ZIBBA.idx"},
      {"length must agree", {"ZIBBA.IDX1", "ZIBBA.ID"}, "zibba.idx", std::nullopt},
      {"high bytes compare exactly", {"\xC4.SET", "\xE4.SET"}, "\xE4.set", "\xE4.SET"},
      {"only ASCII letters fold", {"ZIBBA[IDX"}, "zibba{idx", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lookup found = MatchName(c.entries, c.wanted);
    EXPECT_EQ(found.Found() ? std::optional<std::string>(found.Entry()) : std::nullopt, c.match);
  }
}

// The operating system's side in a real directory.
using testing_support::OsFileSystemTest;

TEST_F(OsFileSystemTest, CreateReusesAnEntryOfAnyCase) {
  dir_.Write("zibba.dat", "old contents");
  FileHandle file = fs_.Create("ZIBBA.DAT", CreateMode::kReplace).file;
  ASSERT_TRUE(file);
  const unsigned char byte = 26;
  EXPECT_EQ(file->Write(&byte, 1).count, 1u);
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"zibba.dat"});
  EXPECT_EQ(dir_.Read("zibba.dat"), std::vector<unsigned char>{26});
}

TEST_F(OsFileSystemTest, NewFileGetsTheNameAsGiven) {
  FileHandle file = fs_.Create("ZIBBA.CLR", CreateMode::kReplace).file;
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"ZIBBA.CLR"});
  EXPECT_TRUE(fs_.Find("zibba.clr").Found());
}

TEST_F(OsFileSystemTest, CreateNewNeverEmptiesAnExistingFile) {
  dir_.Write("Zibba.Sys", "keep");
  EXPECT_FALSE(fs_.Create("ZIBBA.SYS", CreateMode::kNew).file);
  EXPECT_EQ(dir_.Read("Zibba.Sys"), testing_support::Bytes("keep"));
}

TEST_F(OsFileSystemTest, DirectoryCountsAsPresentButNeverOpens) {
  ASSERT_TRUE(std::filesystem::create_directory("Zibba.Idx"));
  EXPECT_TRUE(fs_.Find("zibba.idx").Found());
  EXPECT_FALSE(fs_.OpenRead("zibba.idx").file);
  EXPECT_FALSE(fs_.OpenReadWrite("zibba.idx").file);
  EXPECT_FALSE(fs_.Create("ZIBBA.IDX", CreateMode::kReplace).file);
}

TEST_F(OsFileSystemTest, ReadsWritesAndSeeks) {
  FileHandle file = fs_.Create("ZIBBA.SYS", CreateMode::kNew).file;
  ASSERT_TRUE(file);
  const unsigned char data[] = {1, 2, 3, 4};
  EXPECT_EQ(file->Write(data, 4).count, 4u);
  ASSERT_TRUE(file->Seek(1).IsOk());
  unsigned char back[8] = {};
  const IoResult read = file->Read(back, sizeof back);
  EXPECT_TRUE(read.IsOk());
  EXPECT_EQ(read.count, 3u);
  EXPECT_EQ(back[0], 2);
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_FALSE(file->Close().IsOk());
}

}  // namespace
}  // namespace common
