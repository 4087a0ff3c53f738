// The Windows side of the file system in a real directory: what its failures
// carry, the system's own error code among it.
#include <gtest/gtest.h>
#include <windows.h>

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
// it, the errno that stands for the system's error, and that error's code.
TEST_F(OsFileSystemTest, FailuresSayWhatFailedAndWhere) {
  // The cases share these three entries: a four-byte file, an empty one and a directory. Their
  // mixed case tells the entry's own spelling from the name asked for: a case that opens
  // "zibba.sys" expects "Zibba.Sys" in its fault.
  dir_.Write("Zibba.Sys", "keep");
  dir_.Write("Zibba.Clr", "");
  // A relative name, so the test's directory has to be the current one here. Without this entry
  // the cases that open, remove or rename a directory would fail for another reason, hence the
  // assertion that stops the test.
  ASSERT_TRUE(std::filesystem::create_directory("Zibba.Idx"));
  struct Case {
    const char* name;
    // Is handed the file system made for its turn; the cases named "at the directory" ignore it
    // and call `os_` itself.
    std::function<IoStatus(FileSystem&)> call;
    IoFault fault;
  };
  const auto opened = [](Opened made) { return made.status; };
  // The cases run in this order on the same entries, so each has to leave them fit for those after
  // it.
  const Case cases[] = {
      {"no such file, at the directory",
       [&](FileSystem&) { return opened(os_.OpenRead("vok.set")); },
       {"open", "vok.set", ENOENT, ERROR_FILE_NOT_FOUND}},
      {"a directory, to read",
       [&](FileSystem& fs) { return opened(fs.OpenRead("zibba.idx")); },
       {"open", "Zibba.Idx", EACCES, ERROR_ACCESS_DENIED}},
      {"a new file where one is, at the directory",
       [&](FileSystem&) { return opened(os_.Create("Zibba.Sys", CreateMode::kNew)); },
       {"create", "Zibba.Sys", EEXIST, ERROR_FILE_EXISTS}},
      {"a write to a file opened to read",
       [](FileSystem& fs) {
         const unsigned char byte = 1;
         return fs.OpenRead("zibba.sys").file->Write(&byte, 1).status;
       },
       {"write", "Zibba.Sys", EACCES, ERROR_ACCESS_DENIED}},
      {"a read of a file opened to write",
       [](FileSystem& fs) {
         unsigned char byte = 0;
         // Replacing loses nothing, as this file was made empty.
         return fs.Create("zibba.clr", CreateMode::kReplace).file->Read(&byte, 1).status;
       },
       {"read", "Zibba.Clr", EACCES, ERROR_ACCESS_DENIED}},
      {"a file closed twice",
       [](FileSystem& fs) {
         FileHandle file = fs.OpenRead("zibba.sys").file;
         // The first close has to succeed, so that the fault can only come from the second.
         EXPECT_TRUE(file->Close().IsOk());
         return file->Close();
       },
       {"close", "Zibba.Sys", EBADF, ERROR_INVALID_HANDLE}},
      {"a sync after the close",
       [](FileSystem& fs) {
         // Opened to write as well, since Windows refuses to flush a handle without write access:
         // the sync then fails for the close, not for the access.
         FileHandle file = fs.OpenReadWrite("zibba.sys").file;
         EXPECT_TRUE(file->Close().IsOk());
         return file->Sync();
       },
       {"sync", "Zibba.Sys", EBADF, ERROR_INVALID_HANDLE}},
      {"a size after the close",
       [](FileSystem& fs) {
         FileHandle file = fs.OpenRead("zibba.sys").file;
         // Four is the length of "keep": the size is known while the file is open, and the earlier
         // cases left its length alone.
         EXPECT_EQ(file->Size().Known(), 4u);
         EXPECT_TRUE(file->Close().IsOk());
         return file->Size().status;
       },
       {"size", "Zibba.Sys", EBADF, ERROR_INVALID_HANDLE}},
      {"a seek past any file's end",
       [](FileSystem& fs) { return fs.OpenRead("zibba.sys").file->Seek(UINT64_MAX); },
       {"seek", "Zibba.Sys", EINVAL, ERROR_NEGATIVE_SEEK}},
      {"a directory to remove",
       [](FileSystem& fs) { return fs.Remove("zibba.idx"); },
       {"remove", "Zibba.Idx", EACCES, ERROR_ACCESS_DENIED}},
      {"no entry to remove, at the directory",
       [&](FileSystem&) { return os_.Remove("SETUP.NEW"); },
       {"remove", "SETUP.NEW", ENOENT, ERROR_FILE_NOT_FOUND}},
      {"a name taken, at the directory",
       [&](FileSystem&) { return os_.Rename("Zibba.Idx", "Zibba.Sys"); },
       {"rename", "Zibba.Idx", EEXIST, ERROR_ALREADY_EXISTS}},
      {"no entry to rename, at the directory",
       [&](FileSystem&) { return os_.Rename("ZIBBASYS.NEW", "ZIBBA.NEW"); },
       {"rename", "ZIBBASYS.NEW", ENOENT, ERROR_FILE_NOT_FOUND}},
      {"no directory to enter",
       [](FileSystem&) { return ChangeDirectory("board"); },
       {"enter", "board", ENOENT, ERROR_FILE_NOT_FOUND}},
      {"a file to enter",
       [](FileSystem&) { return ChangeDirectory("Zibba.Sys"); },
       {"enter", "Zibba.Sys", ENOTDIR, ERROR_DIRECTORY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that none works with an object an earlier one has used.
    FileSystem fs = Files();
    const IoStatus status = c.call(fs);
    EXPECT_FALSE(status.IsOk());
    EXPECT_EQ(status.Fault(), c.fault);
    // The outcome made from the status has to carry the same fault, as a program's error line is
    // made from the outcome's cause.
    const Outcome outcome = Outcome::Of(status);
    EXPECT_TRUE(outcome.IsFailed());
    EXPECT_EQ(outcome.Cause(), c.fault);
  }
  // The directory's own changes are durable when made: its sync has nothing
  // to do, and cannot fail.
  EXPECT_TRUE(os_.SyncDirectory().IsOk());
  // The refused write, create and rename were all aimed at this file or its name, and its bytes
  // are still those first written.
  EXPECT_EQ(dir_.Read("Zibba.Sys"), testing_support::Bytes("keep"));
}

}  // namespace
}  // namespace common
