// The POSIX side of the file system in a real directory: what its failures
// carry.
#include <gtest/gtest.h>
#include <sys/resource.h>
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

// Makes `call` where the process may open no more descriptors (EMFILE, which
// binds root as well): the calls on the directory itself then fail as the
// system fails them.
IoStatus WithoutDescriptors(const std::function<IoStatus()>& call) {
  rlimit saved;
  EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);
  EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const IoStatus status = call();
  EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  return status;
}

// A failure says which call failed, on which entry as the directory spells
// it, and the system's error number (0 where the system gave none): the calls
// by name over the listing, and the directory's own calls.
TEST_F(OsFileSystemTest, FailuresSayWhatFailedAndWhere) {
  dir_.Write("Zibba.Sys", "keep");
  dir_.Write("Zibba.Clr", "");
  ASSERT_TRUE(std::filesystem::create_directory("Zibba.Idx"));
  struct Case {
    const char* name;
    std::function<IoStatus(FileSystem&)> call;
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
      {"a new file where one is, at the directory",
       [&](FileSystem&) { return opened(os_.Create("Zibba.Sys", CreateMode::kNew)); },
       {"create", "Zibba.Sys", EEXIST}},
      {"a write to a file opened to read",
       [](FileSystem& fs) {
         const unsigned char byte = 1;
         return fs.OpenRead("zibba.sys").file->Write(&byte, 1).status;
       },
       {"write", "Zibba.Sys", EBADF}},
      {"a read of a file opened to write",
       [](FileSystem& fs) {
         unsigned char byte = 0;
         return fs.Create("zibba.clr", CreateMode::kReplace).file->Read(&byte, 1).status;
       },
       {"read", "Zibba.Clr", EBADF}},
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
      {"a size after the close",
       [](FileSystem& fs) {
         FileHandle file = fs.OpenRead("zibba.sys").file;
         EXPECT_EQ(file->Size().Known(), 4u);
         EXPECT_TRUE(file->Close().IsOk());
         return file->Size().status;
       },
       {"size", "Zibba.Sys", EBADF}},
      {"a seek past any file's end",
       [](FileSystem& fs) { return fs.OpenRead("zibba.sys").file->Seek(UINT64_MAX); },
       {"seek", "Zibba.Sys", EINVAL}},
      {"no file to remove",
       [](FileSystem& fs) { return fs.Remove("SETUP.NEW"); },
       {"remove", "SETUP.NEW", ENOENT}},
      {"a directory to remove",
       [](FileSystem& fs) { return fs.Remove("zibba.idx"); },
       {"remove", "Zibba.Idx", EISDIR}},
      {"no entry to remove, at the directory",
       [&](FileSystem&) { return os_.Remove("SETUP.NEW"); },
       {"remove", "SETUP.NEW", ENOENT}},
      {"a name taken",
       [](FileSystem& fs) { return fs.Rename("zibba.idx", "ZIBBA.SYS"); },
       {"rename", "Zibba.Sys", EEXIST}},
      {"a directory renamed into itself",
       [](FileSystem& fs) { return fs.Rename("zibba.idx", "Zibba.Idx/ZIBBA.IDX"); },
       {"rename", "Zibba.Idx", EINVAL}},
      {"no entry to rename, at the directory",
       [&](FileSystem&) { return os_.Rename("ZIBBASYS.NEW", "ZIBBA.NEW"); },
       {"rename", "ZIBBASYS.NEW", ENOENT}},
      {"a listing without a descriptor",
       [&](FileSystem&) { return WithoutDescriptors([&] { return os_.List().status; }); },
       {"list", ".", EMFILE}},
      {"a sync of the directory without a descriptor",
       [&](FileSystem& fs) { return WithoutDescriptors([&] { return fs.SyncDirectory(); }); },
       {"sync", ".", EMFILE}},
      {"a lock without a descriptor",
       [&](FileSystem&) {
         return WithoutDescriptors([&] {
           const LockTry tried = os_.TryLockDirectory(LockMode::kExclusive);
           EXPECT_EQ(tried.result, LockTry::kUnsupported);
           return tried.status;
         });
       },
       {"lock", ".", EMFILE}},
      {"no directory to enter",
       [](FileSystem&) { return ChangeDirectory("board"); },
       {"enter", "board", ENOENT}},
      {"a file to enter",
       [](FileSystem&) { return ChangeDirectory("Zibba.Sys"); },
       {"enter", "Zibba.Sys", ENOTDIR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSystem fs = Files();
    const IoStatus status = c.call(fs);
    EXPECT_FALSE(status.IsOk());
    EXPECT_EQ(status.Fault(), c.fault);
    // As a step's outcome, the status is its cause, and says nothing itself.
    const Outcome outcome = Outcome::Of(status);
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
