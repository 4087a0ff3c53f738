// The POSIX side of the file system in a real directory: what its failures
// carry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/file_system.h"
#include "tests/support/os_file_system_test.h"

namespace common {
namespace {

using testing_support::OsFileSystemTest;

// A failure says which call failed, on which entry as the directory spells
// it, and the system's error number (0 where the system gave none).
TEST_F(OsFileSystemTest, FailuresSayWhatFailedAndWhere) {
  dir_.Write("Zibba.Sys", "keep");
  ASSERT_TRUE(std::filesystem::create_directory("Zibba.Idx"));
  struct Case {
    const char* name;
    std::function<Outcome(FileSystem&)> call;
    IoFault fault;
  };
  const auto opened = [](Opened made) { return made.status; };
  const Case cases[] = {
      {"no such file",
       [&](FileSystem& fs) { return opened(fs.OpenRead("vok.set")); },
       {"open", "vok.set", ENOENT}},
      {"a directory, to read",
       [&](FileSystem& fs) { return opened(fs.OpenRead("zibba.idx")); },
       {"open", "Zibba.Idx", 0}},
      {"a directory, to write",
       [&](FileSystem& fs) { return opened(fs.OpenReadWrite("ZIBBA.IDX")); },
       {"open", "Zibba.Idx", EISDIR}},
      {"a new file where one is",
       [&](FileSystem& fs) { return opened(fs.Create("ZIBBA.SYS", CreateMode::kNew)); },
       {"create", "Zibba.Sys", EEXIST}},
      {"a write to a file opened to read",
       [](FileSystem& fs) {
         const unsigned char byte = 1;
         return fs.OpenRead("zibba.sys").file->Write(&byte, 1).status;
       },
       {"write", "Zibba.Sys", EBADF}},
      {"a write at a position to a file opened to read",
       [](FileSystem& fs) {
         const unsigned char byte = 1;
         return fs.OpenRead("zibba.sys").file->WriteAt(2, &byte, 1).status;
       },
       {"write", "Zibba.Sys", EBADF}},
      {"a read at a position past any file's end",
       [](FileSystem& fs) {
         unsigned char byte = 0;
         return fs.OpenRead("zibba.sys").file->ReadAt(UINT64_MAX, &byte, 1).status;
       },
       {"read", "Zibba.Sys", EINVAL}},
      {"a file closed twice",
       [](FileSystem& fs) {
         FileHandle file = fs.OpenRead("zibba.sys").file;
         EXPECT_TRUE(file->Close().IsOk());
         return file->Close();
       },
       {"close", "Zibba.Sys", EBADF}},
      {"a sync after the close",
       [](FileSystem& fs) {
         FileHandle file = fs.OpenReadWrite("zibba.sys").file;
         EXPECT_TRUE(file->Close().IsOk());
         return file->Sync();
       },
       {"sync", "Zibba.Sys", EBADF}},
      {"a seek past any file's end",
       [](FileSystem& fs) { return fs.OpenRead("zibba.sys").file->Seek(UINT64_MAX); },
       {"seek", "Zibba.Sys", EINVAL}},
      {"no file to remove",
       [](FileSystem& fs) { return fs.Remove("SETUP.NEW"); },
       {"remove", "SETUP.NEW", ENOENT}},
      {"a name taken",
       [](FileSystem& fs) { return fs.Rename("zibba.idx", "ZIBBA.SYS"); },
       {"rename", "Zibba.Sys", EEXIST}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSystem fs = Files();
    const Outcome outcome = c.call(fs);
    EXPECT_TRUE(outcome.IsFailed());
    EXPECT_EQ(outcome.Cause(), c.fault);
    EXPECT_EQ(outcome.Message(), "");
  }
  EXPECT_EQ(dir_.Read("Zibba.Sys"), testing_support::Bytes("keep"));
}

// What an entry is: a file known by its identity and count of names, a
// hard link of the same identity, a symbolic link and the entry of this
// directory it leads to (there or not yet, spelled by path or not), a link
// out of the directory, which leads to no entry here.
TEST_F(OsFileSystemTest, EntriesKnownByWhatTheyAre) {
  dir_.Write("VOK.SET", "text");
  ASSERT_EQ(::link("VOK.SET", "zibba.sys"), 0);
  ASSERT_EQ(::symlink("./SETUP.NEW", "ZIBBA.CLR"), 0);
  const std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(::symlink((here + "/VOK.SET").c_str(), "ZIBBA.DAT"), 0);
  testing_support::TempDir other;
  other.Write("index", "elsewhere");
  ASSERT_EQ(::symlink((other.Path() + "/index").c_str(), "ZIBBA.IDX"), 0);
  FileSystem fs = Files();

  const EntryFacts set = fs.Inspect("VOK.SET");
  EXPECT_EQ(set.kind, EntryKind::kFile);
  EXPECT_EQ(set.links.value, 2u);
  EXPECT_EQ(set.size.value, 4u);
  EXPECT_FALSE(set.symbolic_link);
  ASSERT_TRUE(set.identity.Known());
  EXPECT_EQ(fs.Inspect("ZIBBA.SYS").identity.value, set.identity.value);

  const EntryFacts data = fs.Inspect("ZIBBA.DAT");
  EXPECT_TRUE(data.symbolic_link);
  EXPECT_EQ(data.linked_entry, "VOK.SET");
  EXPECT_EQ(data.identity.value, set.identity.value);

  // A link to a name that no entry holds yet: no file, its target known.
  const EntryFacts callers = fs.Inspect("zibba.clr");
  EXPECT_EQ(callers.kind, EntryKind::kOther);
  EXPECT_TRUE(callers.symbolic_link);
  EXPECT_EQ(callers.linked_entry, "SETUP.NEW");
  EXPECT_EQ(callers.identity.unknown, (IoFault{"inspect", "ZIBBA.CLR", ENOENT}));

  const EntryFacts index = fs.Inspect("ZIBBA.IDX");
  EXPECT_EQ(index.kind, EntryKind::kFile);
  EXPECT_TRUE(index.symbolic_link);
  EXPECT_EQ(index.linked_entry, "");
  EXPECT_NE(index.identity.value, set.identity.value);
}

}  // namespace
}  // namespace common
