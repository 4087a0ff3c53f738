#include "common/dry_run_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

namespace common {
namespace {

using testing_support::MemEntry;
using testing_support::MemFileSystem;
using testing_support::StringConsole;

// The vector returned lives until the end of the full expression, so Bytes("abc").data() may be
// handed straight to Write, but must not be kept in a pointer for a later statement.
std::vector<unsigned char> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string ReadAll(FileSystem& fs, std::string_view name) {
  Opened opened = fs.OpenRead(name);
  if (!opened.file) return "<none>";
  std::string text(4096, '\0');
  const IoResult read =
      opened.file->Read(reinterpret_cast<unsigned char*>(text.data()), text.size());
  opened.file->Close();
  if (!read.IsOk()) return "<failed>";
  text.resize(read.count);
  return text;
}

// What a run sees through it is what it made, renamed and removed; what the
// directory below holds stays byte for byte, and the changes are told in
// the order made.
TEST(DryRunFileSystemTest, TheRunSeesItsChangesAndTheDirectoryKeepsItsFiles) {
  MemFileSystem disk;
  disk.Put("ZIBBA.SYS", "0123456789");
  disk.Put("SETUP.NEW", "note");
  disk.Put("old.txt", "old");
  const std::map<std::string, MemEntry> before = disk.entries;
  StringConsole actions;
  DryRunFileSystem dry(disk, actions);
  FileSystem fs = testing_support::Listed(dry);

  // A data file of fill, written a buffer at a time, a byte at its end.
  Opened made = fs.Create("ZIBBA.DAT", CreateMode::kNew);
  ASSERT_TRUE(made.file);
  const std::vector<unsigned char> fill(3000, 0x1A);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(made.file->Write(fill.data(), fill.size()).IsOk());
  EXPECT_EQ(made.file->Size().Known(), 9000u);
  EXPECT_TRUE(made.file->Sync().IsOk());
  EXPECT_TRUE(made.file->Close().IsOk());
  EXPECT_EQ(ReadAll(fs, "zibba.dat"), std::string(4096, '\x1A'));

  // A file of the directory below, written in place: the write over it.
  Opened sys = fs.OpenReadWrite("zibba.sys");
  ASSERT_TRUE(sys.file);
  ASSERT_TRUE(sys.file->Seek(2).IsOk());
  ASSERT_TRUE(sys.file->Write(Bytes("abc").data(), 3).IsOk());
  ASSERT_TRUE(sys.file->Seek(12).IsOk());
  ASSERT_TRUE(sys.file->Write(Bytes("Z").data(), 1).IsOk());
  EXPECT_TRUE(sys.file->Close().IsOk());
  EXPECT_EQ(ReadAll(fs, "ZIBBA.SYS"), std::string("01abc56789\0\0Z", 13));

  EXPECT_TRUE(fs.Remove("setup.new").IsOk());
  EXPECT_FALSE(fs.Find("SETUP.NEW").Found());
  EXPECT_TRUE(fs.Rename("OLD.TXT", "new.txt").IsOk());
  EXPECT_EQ(ReadAll(fs, "NEW.TXT"), "old");
  EXPECT_FALSE(fs.Find("old.txt").Found());
  EXPECT_EQ(fs.Inspect("new.txt").kind, EntryKind::kFile);
  EXPECT_EQ(fs.Inspect("old.txt").kind, EntryKind::kAbsent);

  // Made anew: emptied first, and never read by the handle that fills it.
  Opened anew = fs.Create("ZIBBA.DAT", CreateMode::kReplace);
  ASSERT_TRUE(anew.file);
  EXPECT_EQ(anew.presence, Presence::kFound);
  unsigned char byte = 0;
  EXPECT_FALSE(anew.file->Read(&byte, 1).IsOk());
  ASSERT_TRUE(anew.file->Write(Bytes("xy").data(), 2).IsOk());
  anew.file.reset();  // a handle let go without Close tells its line too

  EXPECT_EQ(disk.entries.size(), before.size());
  for (const auto& [name, entry] : before) EXPECT_EQ(disk.entries.at(name).data, entry.data);
  EXPECT_EQ(actions.text,
            "would make ZIBBA.DAT, 9000 bytes of 0x1A\n"
            "would write bytes 2 to 12 of ZIBBA.SYS\n"
            "would remove SETUP.NEW\n"
            "would rename old.txt to new.txt\n"
            "would make ZIBBA.DAT anew, 2 bytes\n");
}

// Where the disk would refuse, so does the dry run, and tells nothing.
TEST(DryRunFileSystemTest, RefusesWhatTheDiskWouldRefuse) {
  struct Case {
    const char* what;
    void (*prepare)(MemFileSystem& disk);
    bool (*done)(FileSystem& fs);
  };
  const Case cases[] = {
      {"a new file where one is", [](MemFileSystem& disk) { disk.Put("ZIBBA.IDX", ""); },
       [](FileSystem& fs) { return fs.Create("zibba.idx", CreateMode::kNew).file != nullptr; }},
      {"a read-only file made anew",
       [](MemFileSystem& disk) { disk.entries["ZIBBA.DAT"].read_only = true; },
       [](FileSystem& fs) { return fs.Create("ZIBBA.DAT", CreateMode::kReplace).file != nullptr; }},
      {"a directory made anew",
       [](MemFileSystem& disk) { disk.entries["ZIBBA.DAT"].directory = true; },
       [](FileSystem& fs) { return fs.Create("ZIBBA.DAT", CreateMode::kReplace).file != nullptr; }},
      {"a read-only file opened for writing",
       [](MemFileSystem& disk) { disk.entries["ZIBBA.SYS"].read_only = true; },
       [](FileSystem& fs) { return fs.OpenReadWrite("ZIBBA.SYS").file != nullptr; }},
      {"a file made in a directory that takes none",
       [](MemFileSystem& disk) { disk.directory_read_only = true; },
       [](FileSystem& fs) { return fs.Create("ZIBBA.CLR", CreateMode::kNew).file != nullptr; }},
      {"a file removed from it",
       [](MemFileSystem& disk) {
         disk.Put("SETUP.NEW", "");
         disk.directory_read_only = true;
       },
       [](FileSystem& fs) { return fs.Remove("SETUP.NEW").IsOk(); }},
      {"a directory removed",
       [](MemFileSystem& disk) { disk.entries["ZIBBA.IDX"].directory = true; },
       [](FileSystem& fs) { return fs.Remove("ZIBBA.IDX").IsOk(); }},
      {"a renaming onto a file",
       [](MemFileSystem& disk) {
         disk.Put("ZIBBASYS.NEW", "");
         disk.Put("zibba.sys", "");
       },
       [](FileSystem& fs) { return fs.Rename("ZIBBASYS.NEW", "ZIBBA.SYS").IsOk(); }},
      {"a renaming of nothing", [](MemFileSystem&) {},
       [](FileSystem& fs) { return fs.Rename("ZIBBASYS.NEW", "ZIBBA.SYS").IsOk(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemFileSystem disk;
    c.prepare(disk);
    StringConsole actions;
    DryRunFileSystem dry(disk, actions);
    FileSystem fs = testing_support::Listed(dry);
    EXPECT_FALSE(c.done(fs));
    EXPECT_EQ(actions.text, "");
  }
  // A directory that cannot be listed is one the run cannot start in.
  MemFileSystem disk;
  disk.unlistable = true;
  StringConsole actions;
  EXPECT_FALSE(DryRunFileSystem(disk, actions).List().status.IsOk());
}

// A disk that cannot take a write takes what fits and fails, as a full disk
// does; a file removed or emptied gives its bytes back.
TEST(DryRunFileSystemTest, TheFreeSpaceOfTheDiskBelowIsCounted) {
  MemFileSystem disk;
  disk.free_space = 1000;
  disk.Put("ZIBBA.DAT", std::string(600, 'm'));
  StringConsole actions;
  DryRunFileSystem dry(disk, actions);
  FileSystem fs = testing_support::Listed(dry);
  const std::vector<unsigned char> fill(1500, 0);

  Opened index = fs.Create("ZIBBA.IDX", CreateMode::kNew);
  ASSERT_TRUE(index.file);
  const IoResult cut = index.file->Write(fill.data(), fill.size());
  EXPECT_FALSE(cut.IsOk());
  EXPECT_EQ(cut.count, 1000u);
  EXPECT_EQ(fs.InspectDirectory().free_bytes, 0u);

  EXPECT_TRUE(fs.Remove("ZIBBA.DAT").IsOk());
  EXPECT_EQ(fs.InspectDirectory().free_bytes, 600u);
  const IoResult rest = index.file->Write(fill.data(), 500);
  EXPECT_TRUE(rest.IsOk());
  EXPECT_EQ(fs.InspectDirectory().free_bytes, 100u);
  index.file->Close();
  EXPECT_EQ(disk.free_space, 1000u);
  EXPECT_EQ(disk.entries.at("ZIBBA.DAT").data.size(), 600u);
}

// The record holds what the lines tell, as values: each change with the
// space and entries that its disk has left after it, and each call that the
// disk would fail, with the system's error.
TEST(DryRunFileSystemTest, TheRecordHoldsEachChangeAndFailure) {
  MemFileSystem disk;
  disk.free_space = 1000;
  disk.free_entries = 2;
  disk.Put("ZIBBA.DAT", std::string(600, 'm'));
  disk.directory_read_only = false;
  StringConsole actions;
  DryRunRecord record;
  DryRunFileSystem dry(disk, actions, &record);
  FileSystem fs = testing_support::Listed(dry);
  const std::vector<unsigned char> fill(1500, 0);

  Opened index = fs.Create("ZIBBA.IDX", CreateMode::kNew);
  ASSERT_TRUE(index.file);
  EXPECT_FALSE(index.file->Write(fill.data(), fill.size()).IsOk());
  ASSERT_TRUE(index.file->Close().IsOk());
  ASSERT_TRUE(fs.Remove("ZIBBA.DAT").IsOk());
  EXPECT_FALSE(dry.Create("ZIBBA.IDX", CreateMode::kNew).file);
  ASSERT_TRUE(fs.Rename("ZIBBA.IDX", "ZIBBA.CLR").IsOk());

  ASSERT_TRUE(record.start);
  EXPECT_EQ(record.start->free_bytes, 1000u);
  ASSERT_EQ(record.changes.size(), 3u);
  EXPECT_EQ(record.changes[0].kind, DryRunChange::kMake);
  EXPECT_EQ(record.changes[0].name, "ZIBBA.IDX");
  EXPECT_EQ(record.changes[0].bytes, 1000u);
  EXPECT_EQ(record.changes[0].free_after, 0u);
  EXPECT_EQ(record.changes[0].entries_after, 1u);
  EXPECT_EQ(record.changes[1].kind, DryRunChange::kRemove);
  EXPECT_EQ(record.changes[1].free_after, 600u);
  EXPECT_EQ(record.changes[1].entries_after, 2u);
  EXPECT_EQ(record.changes[2].kind, DryRunChange::kRename);
  EXPECT_EQ(record.changes[2].to, "ZIBBA.CLR");
  ASSERT_EQ(record.failures.size(), 2u);
  EXPECT_EQ(record.failures[0].call, (IoFault{"write", "ZIBBA.IDX", ENOSPC}));
  EXPECT_EQ(record.failures[1].call, (IoFault{"create", "ZIBBA.IDX", EEXIST}));
  EXPECT_EQ(actions.text,
            "would make ZIBBA.IDX, 1000 bytes of 0x00\n"
            "would remove ZIBBA.DAT\n"
            "would rename ZIBBA.IDX to ZIBBA.CLR\n");
}

}  // namespace
}  // namespace common
