// The POSIX side of the file system in a real directory: what its failures
// carry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>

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

}  // namespace
}  // namespace common
