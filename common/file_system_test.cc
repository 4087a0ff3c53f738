#include "common/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/os_file_system_test.h"
#include "tests/support/temp_dir.h"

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

// The names are found in one listing, which the run's own changes keep as
// the directory has it; a call that the directory fails changes nothing of
// it, and the directory is never listed again.
TEST(FileSystemTest, OneListingKeptByTheRunsOwnChanges) {
  testing_support::MemFileSystem disk;
  disk.Put("zibba.sys", "old");
  disk.Put("VOK.SET", "node 1\n");
  FileSystem fs = testing_support::Listed(disk);
  const auto found = [&fs](std::string_view name) { return fs.Find(name).entries; };
  using Names = std::vector<std::string>;

  ASSERT_TRUE(fs.Create("ZIBBASYS.NEW", CreateMode::kNew).file);
  EXPECT_EQ(found("zibbasys.new"), Names{"ZIBBASYS.NEW"});
  EXPECT_EQ(fs.Create("ZibbaSys.New", CreateMode::kNew).status.Cause(),
            (IoFault{"create", "ZIBBASYS.NEW", EEXIST}));
  EXPECT_EQ(fs.Rename("zibbasys.new", "ZIBBA.SYS").Cause(),
            (IoFault{"rename", "zibba.sys", EEXIST}));
  ASSERT_TRUE(fs.Remove("ZIBBA.SYS").IsOk());
  EXPECT_EQ(found("ZIBBA.SYS"), Names{});
  ASSERT_TRUE(fs.Rename("zibbasys.new", "ZIBBA.SYS").IsOk());
  EXPECT_EQ(found("zibba.sys"), Names{"ZIBBA.SYS"});
  EXPECT_EQ(found("ZIBBASYS.NEW"), Names{});
  EXPECT_EQ(fs.Inspect("ZIBBASYS.NEW").kind, EntryKind::kAbsent);
  // Made anew where one is: the entry keeps its case.
  ASSERT_TRUE(fs.Create("vok.set", CreateMode::kReplace).file);
  EXPECT_EQ(found("VOK.SET"), Names{"VOK.SET"});

  // A removal the directory refuses leaves the file found.
  disk.directory_read_only = true;
  EXPECT_FALSE(fs.Remove("vok.set").IsOk());
  EXPECT_EQ(found("vok.set"), Names{"VOK.SET"});
  EXPECT_FALSE(fs.Create("ZIBBA.CLR", CreateMode::kNew).file);
  EXPECT_EQ(found("ZIBBA.CLR"), Names{});

  Names on_disk;
  for (const auto& [name, entry] : disk.entries) on_disk.push_back(name);
  EXPECT_EQ(on_disk, (Names{"VOK.SET", "ZIBBA.SYS"}));
  EXPECT_EQ(disk.listings, 1);
}

// A directory that cannot be listed: the run is not started, and says why.
TEST(FileSystemTest, NoRunWhereTheDirectoryCannotBeListed) {
  testing_support::MemFileSystem disk;
  disk.unlistable = true;
  bool ran = false;
  const Outcome outcome = WithFiles(disk, [&ran](FileSystem&) {
    ran = true;
    return Outcome::Ok();
  });
  EXPECT_TRUE(outcome.IsUnlisted());
  EXPECT_FALSE(ran);
}

// The operating system's side in a real directory.
using testing_support::OsFileSystemTest;

// A directory held open names its own entries, wherever the current
// directory is, and leaves the current directory where it was.
TEST_F(OsFileSystemTest, DirectoryHeldOpenNamesItsOwnEntries) {
  testing_support::TempDir board;
  board.Write("VOK.SET", "node 5\n");
  std::string why = "unset";
  const std::unique_ptr<OsFileSystem> held = OsFileSystem::Open(board.Path(), &why);
  ASSERT_TRUE(held) << why;
  EXPECT_EQ(why, "");
  const std::filesystem::path here = std::filesystem::current_path();
  FileSystem files = testing_support::Listed(*held);
  EXPECT_TRUE(files.Find("vok.set").Found());
  FileHandle made = files.Create("ZIBBA.CLR", CreateMode::kNew).file;
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->Close().IsOk());
  EXPECT_TRUE(files.Rename("ZIBBA.CLR", "ZIBBA.IDX").IsOk());
  EXPECT_EQ(held->Inspect("ZIBBA.IDX").kind, EntryKind::kFile);
  EXPECT_TRUE(held->InspectDirectory().may_create);
  EXPECT_EQ(board.Names(), (std::vector<std::string>{"VOK.SET", "ZIBBA.IDX"}));
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{});
  EXPECT_EQ(std::filesystem::current_path(), here);

  EXPECT_FALSE(OsFileSystem::Open(board.Join("no-such-directory"), &why));
  EXPECT_EQ(why, "no such directory");
  EXPECT_FALSE(OsFileSystem::Open(board.Join("VOK.SET"), &why));
  EXPECT_EQ(why, "not a directory");
}

TEST_F(OsFileSystemTest, CreateReusesAnEntryOfAnyCase) {
  dir_.Write("zibba.dat", "old contents");
  FileHandle file = Files().Create("ZIBBA.DAT", CreateMode::kReplace).file;
  ASSERT_TRUE(file);
  const unsigned char byte = 26;
  EXPECT_EQ(file->Write(&byte, 1).count, 1u);
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"zibba.dat"});
  EXPECT_EQ(dir_.Read("zibba.dat"), std::vector<unsigned char>{26});
}

TEST_F(OsFileSystemTest, NewFileGetsTheNameAsGiven) {
  FileHandle file = Files().Create("ZIBBA.CLR", CreateMode::kReplace).file;
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"ZIBBA.CLR"});
  EXPECT_TRUE(Files().Find("zibba.clr").Found());
}

TEST_F(OsFileSystemTest, CreateNewNeverEmptiesAnExistingFile) {
  dir_.Write("Zibba.Sys", "keep");
  EXPECT_FALSE(Files().Create("ZIBBA.SYS", CreateMode::kNew).file);
  EXPECT_EQ(dir_.Read("Zibba.Sys"), testing_support::Bytes("keep"));
}

TEST_F(OsFileSystemTest, DirectoryCountsAsPresentButNeverOpens) {
  ASSERT_TRUE(std::filesystem::create_directory("Zibba.Idx"));
  EXPECT_TRUE(Files().Find("zibba.idx").Found());
  EXPECT_FALSE(Files().OpenRead("zibba.idx").file);
  EXPECT_FALSE(Files().OpenReadWrite("zibba.idx").file);
  EXPECT_FALSE(Files().Create("ZIBBA.IDX", CreateMode::kReplace).file);
}

TEST_F(OsFileSystemTest, ReadsWritesAndSeeks) {
  FileHandle file = Files().Create("ZIBBA.SYS", CreateMode::kNew).file;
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
