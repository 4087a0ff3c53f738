#include "common/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/directory_wrapper.h"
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
  // The high-byte row and the bracket row pair characters that differ by 0x20 (C4 and E4, 5B and
  // 7B), just as ASCII letters of two cases do, so folding by that bit alone would match them
  // wrongly. In the byte order rows "ZIBBA.idx" comes first because 'Z' is below 'z' and 'I' is
  // below 'i'.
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
    // Entry() takes the front of the list, so it may be called only when something was found.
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
  EXPECT_EQ(fs.Create("ZibbaSys.New", CreateMode::kNew).status.Fault(),
            (IoFault{"create", "ZIBBASYS.NEW", EEXIST}));
  EXPECT_EQ(fs.Rename("zibbasys.new", "ZIBBA.SYS").Fault(),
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

// A directory whose look-ups of facts are counted, and fail for the entries
// named in `failing`, as a stat fails (EIO, EACCES).
class FactsDouble final : public DirectoryWrapper {
 public:
  using DirectoryWrapper::DirectoryWrapper;
  EntryFacts Inspect(std::string_view entry) override {
    ++inspections;
    if (entry != failing) return DirectoryWrapper::Inspect(entry);
    EntryFacts facts{EntryKind::kOther, false};
    const IoFault why{"inspect", std::string(entry), EIO};
    facts.identity = Fact<FileIdentity>::Unknown(why);
    facts.links = Fact<std::uint64_t>::Unknown(why);
    facts.size = Fact<std::uint64_t>::Unknown(why);
    return facts;
  }
  std::string failing;
  int inspections = 0;
};

// Each entry's facts are learned once, and learned again once the run has
// changed the entry; one that is open for writing is asked each time, as
// its size changes with every write. A fact that cannot be learned is
// unknown, with the look-up's failure.
TEST(FileSystemTest, FactsLearnedOnceAndKeptTrue) {
  testing_support::MemFileSystem disk;
  disk.Put("ZIBBA.SYS", std::string(920, 'r'));
  disk.Put("zibba.idx", std::string(120, 'i'));
  FactsDouble facts(disk);
  facts.failing = "zibba.idx";
  FileSystem fs = testing_support::Listed(facts);

  const EntryFacts sys = fs.Inspect("zibba.sys");
  EXPECT_EQ(sys.kind, EntryKind::kFile);
  EXPECT_EQ(sys.size.value, 920u);
  EXPECT_EQ(sys.links.value, 1u);
  ASSERT_TRUE(sys.identity.Known());
  EXPECT_EQ(fs.Inspect("ZIBBA.SYS").identity.value, sys.identity.value);
  EXPECT_EQ(facts.inspections, 1);

  const EntryFacts index = fs.Inspect("ZIBBA.IDX");
  EXPECT_FALSE(index.identity.Known());
  EXPECT_EQ(index.identity.unknown, (IoFault{"inspect", "zibba.idx", EIO}));
  EXPECT_EQ(index.size.unknown, (IoFault{"inspect", "zibba.idx", EIO}));

  // Written: asked again at each look.
  FileHandle file = fs.OpenReadWrite("ZIBBA.SYS").file;
  ASSERT_TRUE(file);
  const unsigned char more[80] = {};
  ASSERT_TRUE(file->Seek(920).IsOk());
  ASSERT_TRUE(file->Write(more, sizeof more).IsOk());
  EXPECT_EQ(fs.Inspect("ZIBBA.SYS").size.value, 1000u);
  ASSERT_TRUE(file->Close().IsOk());
  const int before = facts.inspections;
  fs.Inspect("ZIBBA.SYS");
  EXPECT_EQ(facts.inspections, before + 1);

  // Renamed and removed: the new name is learned anew, the old one is gone.
  ASSERT_TRUE(fs.Rename("ZIBBA.SYS", "ZIBBASYS.NEW").IsOk());
  EXPECT_EQ(fs.Inspect("ZIBBA.SYS").kind, EntryKind::kAbsent);
  EXPECT_EQ(fs.Inspect("zibbasys.new").size.value, 1000u);
  ASSERT_TRUE(fs.Remove("ZIBBASYS.NEW").IsOk());
  EXPECT_EQ(fs.Inspect("ZIBBASYS.NEW").kind, EntryKind::kAbsent);
}

// A look of a name gives the one shape that a board file keeps from the
// listing to what a run says of it: the entry as it stands, its twins, the
// name as asked for (what is said where none matches), and what the entry
// is, learned once with Inspect.
TEST(FileSystemTest, LookGivesTheEntryItsTwinsAndItsFacts) {
  testing_support::MemFileSystem disk;
  disk.Put("ZIBBA.IDX", std::string(240, 'i'));
  disk.Put("zibba.idx", "twin");
  FactsDouble facts(disk);
  FileSystem fs = testing_support::Listed(facts);
  using Names = std::vector<std::string>;

  const Lookup index = fs.Look("Zibba.Idx");
  ASSERT_TRUE(index.Found());
  EXPECT_EQ(index.Shown(), "ZIBBA.IDX");
  EXPECT_EQ(index.name, "Zibba.Idx");
  EXPECT_EQ(Names(index.Twins().begin(), index.Twins().end()), Names{"zibba.idx"});
  EXPECT_EQ(index.facts.kind, EntryKind::kFile);
  EXPECT_EQ(index.facts.size.value, 240u);
  EXPECT_EQ(fs.Inspect("ZIBBA.IDX").size.value, 240u);
  EXPECT_EQ(facts.inspections, 1);

  const Lookup callers = fs.Look("ZIBBA.CLR");
  EXPECT_FALSE(callers.Found());
  EXPECT_EQ(callers.Shown(), "ZIBBA.CLR");
  EXPECT_TRUE(callers.Twins().empty());
  EXPECT_EQ(callers.facts.kind, EntryKind::kAbsent);
  // Only the names: no facts are asked for.
  EXPECT_EQ(fs.Find("zibba.idx").facts.kind, EntryKind::kAbsent);
  EXPECT_EQ(facts.inspections, 1);
}

// A twin of what a stopped run leaves (note, new system file, journal) is
// the operator's: when the run's own goes, the twin is not taken in its
// place, and a new one of the run's is made beside it.
TEST(FileSystemTest, TheOperatorsTwinOfALeftoverIsNeverTheRuns) {
  testing_support::MemFileSystem disk;
  disk.Put("SETUP.NEW", "stale");
  disk.Put("setup.new", "the operator's");
  disk.Put("ZIBBA.IDX", "index");
  disk.Put("zibba.idx", "twin");
  FileSystem fs = testing_support::Listed(disk);
  using Names = std::vector<std::string>;

  EXPECT_EQ(fs.Find("SETUP.NEW").entries, (Names{"SETUP.NEW", "setup.new"}));
  ASSERT_TRUE(fs.Remove("setup.NEW").IsOk());
  EXPECT_FALSE(fs.Find("SETUP.NEW").Found());
  EXPECT_FALSE(fs.OpenRead("SETUP.NEW").file);
  EXPECT_EQ(fs.Remove("SETUP.NEW").Fault(), (IoFault{"remove", "SETUP.NEW", ENOENT}));
  FileHandle note = fs.Create("SETUP.NEW", CreateMode::kReplace).file;
  ASSERT_TRUE(note);
  ASSERT_TRUE(note->Close().IsOk());
  EXPECT_EQ(fs.Find("setup.new").entries, (Names{"SETUP.NEW", "setup.new"}));
  ASSERT_TRUE(fs.Remove("SETUP.NEW").IsOk());
  EXPECT_EQ(disk.entries.at("setup.new").data, testing_support::Bytes("the operator's"));
  EXPECT_EQ(disk.entries.count("SETUP.NEW"), 0u);

  // A board file's twin is found in its place, as before.
  ASSERT_TRUE(fs.Remove("ZIBBA.IDX").IsOk());
  EXPECT_EQ(fs.Find("ZIBBA.IDX").entries, (Names{"zibba.idx"}));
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
  IoStatus opened = IoStatus::Failed(IoFault{"unset", "", 0});
  const std::unique_ptr<OsFileSystem> held = OsFileSystem::Open(board.Path(), &opened);
  ASSERT_TRUE(held);
  EXPECT_TRUE(opened.IsOk());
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

  const struct {
    std::string path;
    int error;
  } refused[] = {{board.Join("no-such-directory"), ENOENT}, {board.Join("VOK.SET"), ENOTDIR}};
  for (const auto& c : refused) {
    EXPECT_FALSE(OsFileSystem::Open(c.path, &opened));
    ASSERT_FALSE(opened.IsOk());
    EXPECT_EQ(opened.Fault()->operation, "enter");
    EXPECT_EQ(opened.Fault()->name, c.path);
    EXPECT_EQ(opened.Fault()->error, c.error);
  }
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

// Reads and writes at positions of their own, past 4 GiB among them: a read
// at or past the end moves nothing and has not failed; a write past the end
// makes the file longer, with zeros before it.
TEST_F(OsFileSystemTest, ReadsAndWritesAtPositions) {
  FileHandle file = Files().Create("ZIBBA.IDX", CreateMode::kNew).file;
  ASSERT_TRUE(file);
  const unsigned char data[] = {1, 2, 3, 4};
  const std::uint64_t far = (std::uint64_t{1} << 32) + 3;
  EXPECT_EQ(file->WriteAt(0, data, 4).count, 4u);
  EXPECT_EQ(file->WriteAt(6, data, 2).count, 2u);
  EXPECT_EQ(file->WriteAt(far, data + 2, 2).count, 2u);
  EXPECT_EQ(file->Size().Known(), far + 2);
  struct Case {
    std::uint64_t at;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 0, 0, 1, 2}},
      {3, {4, 0, 0, 1, 2, 0, 0, 0}},
      {far - 1, {0, 3, 4}},
      {far + 2, {}},
      {far + 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    unsigned char back[8] = {};
    const IoResult read = file->ReadAt(c.at, back, sizeof back);
    EXPECT_TRUE(read.IsOk());
    EXPECT_EQ(std::vector<unsigned char>(back, back + read.count), c.bytes);
  }
  // A Read after a Seek starts where the Seek put it.
  ASSERT_TRUE(file->Seek(2).IsOk());
  unsigned char two[2] = {};
  EXPECT_EQ(file->Read(two, 2).count, 2u);
  EXPECT_EQ(two[0], 3);
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_FALSE(file->ReadAt(0, two, 2).IsOk());
}

}  // namespace
}  // namespace common
