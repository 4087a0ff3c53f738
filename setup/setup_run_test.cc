#include "setup/setup_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_lock.h"
#include "tests/support/board_files.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/string_console.h"

namespace setup {
namespace {

using testing_support::Fault;
using testing_support::FaultFileSystem;
using testing_support::MemFileSystem;
using testing_support::Op;
using testing_support::StringConsole;
using testing_support::TestInterrupts;

const char kBanner[] = "Vok configuration, version 2b, 25 Jan 88\r\n";
const char kStartup[] = "node 5\nmessage-t 3\nmessage-s 1500\ncallers 2\n";

std::vector<unsigned char> OldSystemFile() {
  std::vector<unsigned char> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  return bytes;
}

// The first 920 bytes that a run with kStartup writes over OldSystemFile().
std::vector<unsigned char> ExpectedImage() {
  std::vector<unsigned char> image = testing_support::DefaultSystemImage();
  const std::vector<unsigned char> old = OldSystemFile();
  for (std::size_t offset : {0, 2, 4, 6, 18, 20}) {
    image[offset] = old[offset];
    image[offset + 1] = old[offset + 1];
  }
  testing_support::PutWord(image, 12, 5);
  testing_support::PutWord(image, 24, 3);
  testing_support::PutWord(image, 26, 1500);
  testing_support::PutWord(image, 22, 2);
  return image;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An existing system file gets the new record over its first 920 bytes, in
// one write, and keeps the bytes after them; the data files are made whole.
// In what order the files reach the disk, the crash sweeps below show by
// their outcomes.
TEST(SetupRunTest, WritesTheRecordOnceOverTheStartOfTheSystemFile) {
  MemFileSystem fs;
  fs.Put("ZIBBA.SYS", OldSystemFile());
  fs.Put("VOK.SET", kStartup);
  StringConsole console;
  EXPECT_EQ(setup::Run(fs, console), 0);
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "write ZIBBA.SYS 0 920"), 1);
  EXPECT_EQ(std::count_if(fs.log.begin(), fs.log.end(),
                          [](const std::string& e) { return e.rfind("write ZIBBA.SYS", 0) == 0; }),
            1);
  std::vector<unsigned char> sys = fs.entries["ZIBBA.SYS"].data;
  ASSERT_EQ(sys.size(), 1000u);
  EXPECT_EQ(std::vector<unsigned char>(sys.begin(), sys.begin() + 920), ExpectedImage());
  EXPECT_TRUE(std::equal(sys.begin() + 920, sys.end(), OldSystemFile().begin() + 920));
  EXPECT_EQ(fs.entries["ZIBBA.IDX"].data, std::vector<unsigned char>(360, 0));
  EXPECT_EQ(fs.entries["ZIBBA.DAT"].data, std::vector<unsigned char>(4500, 26));
  EXPECT_EQ(fs.entries["ZIBBA.CLR"].data, std::vector<unsigned char>(280, 0));
  EXPECT_EQ(fs.entries.size(), 5u);
  // Every name of the run was found in one listing of the directory.
  EXPECT_EQ(fs.listings, 1);
}

// The data file's size is message-total times message-size: sizes on both
// sides of the block size, and past it.
TEST(SetupRunTest, PreallocatedSizesAroundTheBlockSize) {
  struct Case {
    std::uint32_t messages, message_size;
  };
  const Case cases[] = {{0, 2048}, {1, 1},    {1, 1023},   {1, 1024},
                        {1, 1025}, {1, 2048}, {100, 3000}, {17, 61681}};
  for (const Case& c : cases) {
    const std::uint32_t size = c.messages * c.message_size;
    SCOPED_TRACE(size);
    MemFileSystem fs;
    fs.Put("VOK.SET", "message-total " + std::to_string(c.messages) + "\nmessage-size " +
                          std::to_string(c.message_size) + "\ncallers 0\n");
    StringConsole console;
    EXPECT_EQ(setup::Run(fs, console), 0);
    EXPECT_EQ(console.text, std::string(kBanner) +
                                " * File \"ZIBBA.SYS\" doesn't exist, making a new one\r\n"
                                "Creating file ZIBBA.IDX\r\n"
                                "Creating file ZIBBA.DAT\r\n"
                                "Creating file ZIBBA.CLR\r\n");
    EXPECT_EQ(fs.entries["ZIBBA.DAT"].data, std::vector<unsigned char>(size, 26));
    EXPECT_EQ(fs.entries["ZIBBA.IDX"].data, std::vector<unsigned char>(c.messages * 120, 0));
  }
}

TEST(SetupRunTest, SystemFileThatCannotBeReadOrWritten) {
  struct Case {
    Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {{.kind = Op::kRead, .at = 1}, " * Can't read \"ZIBBA.SYS\"!\r\n"},
      {{.kind = Op::kSeek, .at = 1}, " * Can't write \"ZIBBA.SYS\"!\r\n"},
      {{.kind = Op::kWrite, .at = 1}, " * Can't write \"ZIBBA.SYS\"!\r\n"},
      {{.kind = Op::kWrite, .at = 1, .short_write = true}, " * Can't write \"ZIBBA.SYS\"!\r\n"},
      {{.kind = Op::kClose, .at = 2},
       " * Can't write \"ZIBBA.SYS\"!\r\n"},  // the first close is VOK.SET's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemFileSystem mem;
    mem.Put("ZIBBA.SYS", OldSystemFile());
    mem.Put("VOK.SET", kStartup);
    FaultFileSystem fs(mem, c.fault);
    StringConsole console;
    EXPECT_EQ(setup::Run(fs, console), 1);
    EXPECT_EQ(fs.Injected(), 1u);
    EXPECT_EQ(fs.FirstTarget(), "ZIBBA.SYS");
    ASSERT_GE(console.text.size(), std::strlen(c.message));
    EXPECT_EQ(console.text.substr(console.text.size() - std::strlen(c.message)), c.message);
    // No data file is tested or made.
    EXPECT_EQ(mem.entries.size(), 2u);
    EXPECT_EQ(mem.entries["ZIBBA.SYS"].data.size(), 1000u);
    const bool read_failed = c.fault.kind == Op::kRead;
    if (read_failed) {
      EXPECT_EQ(mem.entries["ZIBBA.SYS"].data, OldSystemFile());
      EXPECT_FALSE(Contains(console.text, "Startup"));
    }
    if (c.fault.kind == Op::kSeek) {
      EXPECT_EQ(std::count_if(mem.log.begin(), mem.log.end(),
                              [](const std::string& e) { return e.rfind("write", 0) == 0; }),
                0);
    }
  }
}

// How a run that met a fault ended: its exit code and the last line it
// printed.
struct Ending {
  int code;
  const char* last_line;
  bool operator==(const Ending& other) const {
    return code == other.code && std::string_view(last_line) == other.last_line;
  }
};

// The endings a fault of one kind on one file allows, on the board new
// (only VOK.SET and a journal of an index that is gone) or in use (ZIBBA.SYS
// and the journal there): failing once (or as a short write), or from then
// on, every later operation with it.
struct FaultRow {
  enum Boards { kBoth, kNew, kInUse } boards;
  Op kind;
  const char* target;
  std::vector<Ending> once;
  std::vector<Ending> forever;
};

const Ending kEnds{0, "Creating file ZIBBA.CLR"};
const Ending kFailsAfterClr{1, "Creating file ZIBBA.CLR"};
const Ending kCreationError{1, "Creation error!"};
const Ending kDiskFull{1, "Disk full!"};
const Ending kCantWrite{1, " * Can't write \"ZIBBA.SYS\"!"};
const Ending kCantCreate{1, " * Can't create it!"};
const Ending kCantReadDirectory{1, " * Can't read the directory!"};
const Ending kCantReadStartup{1, " * Can't read Startup File VOK.SET"};

// Without its note a step is made as it always was; a data file that cannot
// be made whole fails its step and the run goes on (the caller file is made
// last); the system file and the startup file stop the run.
const FaultRow kFaultRows[] = {
    {FaultRow::kBoth, Op::kList, ".", {kCantReadDirectory}, {kCantReadDirectory}},
    // A lock that fails is one the directory does not offer: the run goes on.
    {FaultRow::kBoth, Op::kLock, ".", {kEnds}, {kCantReadDirectory}},
    {FaultRow::kBoth, Op::kOpen, "VOK.SET", {kCantReadStartup}, {kCantReadStartup}},
    {FaultRow::kBoth, Op::kRead, "VOK.SET", {kCantReadStartup}, {kCantReadStartup}},
    {FaultRow::kBoth, Op::kClose, "VOK.SET", {kEnds}, {kCantWrite}},
    {FaultRow::kInUse, Op::kOpen, "ZIBBA.SYS", {kCantCreate}, {kCantCreate}},
    {FaultRow::kInUse,
     Op::kRead,
     "ZIBBA.SYS",
     {{1, " * Can't read \"ZIBBA.SYS\"!"}},
     {{1, " * Can't read \"ZIBBA.SYS\"!"}}},
    {FaultRow::kInUse, Op::kSeek, "ZIBBA.SYS", {kCantWrite}, {kCantWrite}},
    {FaultRow::kInUse, Op::kWrite, "ZIBBA.SYS", {kCantWrite}, {kCantWrite}},
    {FaultRow::kInUse, Op::kSync, "ZIBBA.SYS", {kCantWrite}, {kCantWrite}},
    {FaultRow::kInUse, Op::kClose, "ZIBBA.SYS", {kCantWrite}, {kCantWrite}},
    {FaultRow::kNew, Op::kCreate, "ZIBBASYS.NEW", {kCantCreate}, {kCantCreate}},
    {FaultRow::kNew, Op::kSeek, "ZIBBASYS.NEW", {kCantWrite}, {kCantWrite}},
    {FaultRow::kNew, Op::kWrite, "ZIBBASYS.NEW", {kCantWrite}, {kCantWrite}},
    {FaultRow::kNew, Op::kSync, "ZIBBASYS.NEW", {kCantWrite}, {kCantWrite}},
    {FaultRow::kNew, Op::kClose, "ZIBBASYS.NEW", {kCantWrite}, {kCantWrite}},
    {FaultRow::kNew, Op::kRename, "ZIBBASYS.NEW", {kCantWrite}, {kCantWrite}},
    // The journal of the index that is gone stays: no message base is made.
    {FaultRow::kInUse, Op::kRemove, "IDXCONV.JNL", {kFailsAfterClr}, {kCreationError}},
    // The directory is synced for the new system file's name, the journal's
    // removal, and before and after each note.
    {FaultRow::kNew, Op::kSync, ".", {kEnds, kCantWrite}, {kEnds, kCantWrite, kCreationError}},
    {FaultRow::kInUse, Op::kSync, ".", {kEnds, kFailsAfterClr}, {kEnds, kCreationError}},
    {FaultRow::kBoth, Op::kCreate, "SETUP.NEW", {kEnds}, {kCreationError}},
    {FaultRow::kBoth, Op::kWrite, "SETUP.NEW", {kEnds}, {kCreationError}},
    {FaultRow::kBoth, Op::kSync, "SETUP.NEW", {kEnds}, {kCreationError}},
    {FaultRow::kBoth, Op::kClose, "SETUP.NEW", {kEnds}, {kCreationError}},
    {FaultRow::kBoth, Op::kRemove, "SETUP.NEW", {kEnds}, {kEnds, kCreationError}},
    {FaultRow::kBoth, Op::kCreate, "ZIBBA.IDX", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kWrite, "ZIBBA.IDX", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kSync, "ZIBBA.IDX", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kClose, "ZIBBA.IDX", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kCreate, "ZIBBA.DAT", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kWrite, "ZIBBA.DAT", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kSync, "ZIBBA.DAT", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kClose, "ZIBBA.DAT", {kFailsAfterClr}, {kCreationError}},
    {FaultRow::kBoth, Op::kCreate, "ZIBBA.CLR", {kCreationError}, {kCreationError}},
    {FaultRow::kBoth, Op::kWrite, "ZIBBA.CLR", {kDiskFull}, {kDiskFull}},
    {FaultRow::kBoth, Op::kSync, "ZIBBA.CLR", {kDiskFull}, {kDiskFull}},
    {FaultRow::kBoth, Op::kClose, "ZIBBA.CLR", {kDiskFull}, {kDiskFull}},
};

// The row of the fault that the file system injected first.
const FaultRow* RowOf(bool in_use, const FaultFileSystem& fs) {
  for (const FaultRow& row : kFaultRows) {
    if (row.boards == (in_use ? FaultRow::kNew : FaultRow::kInUse)) continue;
    if (row.kind == fs.FirstKind() && fs.FirstTarget() == row.target) return &row;
  }
  return nullptr;
}

std::string LastLine(const std::string& out) {
  const std::string lines = out.ends_with("\r\n") ? out.substr(0, out.size() - 2) : out;
  const std::size_t start = lines.rfind("\r\n");
  return start == std::string::npos ? lines : lines.substr(start + 2);
}

// Every operation of a run fails in turn, once, from then on, or as a short
// write; each ends as its row allows, and no file may hold anything but
// what an undisturbed run would write.
TEST(SetupRunTest, FaultSweep) {
  struct DataFile {
    const char* name;
    std::size_t size;
    unsigned char fill;
  };
  const DataFile data_files[] = {
      {"ZIBBA.IDX", 360, 0}, {"ZIBBA.DAT", 4500, 26}, {"ZIBBA.CLR", 280, 0}};
  for (const bool existing : {true, false}) {
    // Every operation of the undisturbed run fails in turn: one more finds none.
    // The board in use has a journal that the index that is gone left.
    MemFileSystem counted;
    if (existing) counted.Put("ZIBBA.SYS", OldSystemFile());
    if (existing) counted.Put("IDXCONV.JNL", std::vector<unsigned char>(70, 3));
    counted.Put("VOK.SET", kStartup);
    FaultFileSystem counting(counted, testing_support::kCountOnly);
    StringConsole ignored;
    ASSERT_EQ(setup::Run(counting, ignored), 0);
    for (const Fault kind : {Fault{}, Fault{.forever = true}, Fault{.short_write = true}}) {
      std::size_t n = 1;
      for (;; ++n) {
        SCOPED_TRACE(testing::Message()
                     << "existing " << existing << " forever " << kind.forever << " short write "
                     << kind.short_write << " operation " << n);
        MemFileSystem mem;
        if (existing) mem.Put("ZIBBA.SYS", OldSystemFile());
        if (existing) mem.Put("IDXCONV.JNL", std::vector<unsigned char>(70, 3));
        mem.Put("VOK.SET", kStartup);
        Fault fault = kind;
        fault.at = n;
        FaultFileSystem fs(mem, fault);
        StringConsole console;
        const int code = setup::Run(fs, console);
        if (fs.Injected() == 0) {
          EXPECT_EQ(code, 0);
          break;
        }
        const std::string& out = console.text;
        EXPECT_EQ(out.rfind(kBanner, 0), 0u);
        const FaultRow* row = RowOf(existing, fs);
        ASSERT_NE(row, nullptr) << "no row for the fault on " << fs.FirstTarget();
        const std::vector<Ending>& allowed = kind.forever ? row->forever : row->once;
        const std::string last = LastLine(out);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), Ending{code, last.c_str()}),
                  allowed.end())
            << "exit " << code << ", last line " << last;
        const bool startup_hit = fs.FirstTarget() == "VOK.SET";
        // A data file that could not be made whole: the run goes on with
        // the next, and ends with 1.
        // The journal of the index that is gone, still there: no message base
        // is made beside it.
        const bool journal_stuck = !Contains(out, "Creating file ZIBBA.IDX\r\n");
        const bool data_failed = Contains(out, "Creation error!\r\n") ||
                                 Contains(out, "Disk full!\r\n") ||
                                 Contains(out, "ZIBBA.IDX removed again\r\n") || journal_stuck;
        const bool stopped = !Contains(out, "Creating file ZIBBA.CLR\r\n");
        if (out.ends_with(" * Can't read the directory!\r\n")) {
          // The run's one listing failed: it stopped before it touched a file.
          EXPECT_EQ(code, 1);
          EXPECT_EQ(out, std::string(kBanner) + " * Can't read the directory!\r\n");
          EXPECT_EQ(mem.log, std::vector<std::string>{});
          continue;
        }
        if (code == 1 && stopped) {
          const bool known = out.ends_with(" * Can't create it!\r\n") ||
                             out.ends_with(" * Can't read \"ZIBBA.SYS\"!\r\n") ||
                             out.ends_with(" * Can't write \"ZIBBA.SYS\"!\r\n") ||
                             out.ends_with(" * Can't read Startup File VOK.SET\r\n");
          EXPECT_TRUE(known) << out;
          // Stopped before the data files: none is made.
          for (const DataFile& file : data_files) {
            EXPECT_EQ(mem.entries.count(file.name), 0u) << file.name;
          }
          if (existing) {
            const std::vector<unsigned char>& sys = mem.entries["ZIBBA.SYS"].data;
            ASSERT_EQ(sys.size(), 1000u);
            EXPECT_TRUE(std::equal(sys.begin() + 920, sys.end(), OldSystemFile().begin() + 920));
          }
          continue;
        }
        ASSERT_EQ(code, data_failed ? 1 : 0) << out;
        // The journal goes before the new index is made, or no index is made.
        EXPECT_FALSE(mem.entries.count("ZIBBA.IDX") != 0 && mem.entries.count("IDXCONV.JNL") != 0);
        if (journal_stuck) {
          EXPECT_TRUE(existing);
          EXPECT_EQ(mem.entries.count("ZIBBA.IDX") + mem.entries.count("ZIBBA.DAT"), 0u);
        }
        const std::vector<unsigned char>& sys = mem.entries["ZIBBA.SYS"].data;
        if (!startup_hit && existing) {
          EXPECT_EQ(std::vector<unsigned char>(sys.begin(), sys.begin() + 920), ExpectedImage());
        }
        for (const DataFile& file : data_files) {
          const std::string created = std::string("Creating file ") + file.name + "\r\n";
          if (journal_stuck && std::string(file.name) != "ZIBBA.CLR") continue;
          EXPECT_TRUE(Contains(out, created)) << out;
          const auto it = mem.entries.find(file.name);
          if (it == mem.entries.end()) {
            // An index whose data file could not be made goes again.
            EXPECT_TRUE(Contains(out, created + "Creation error!\r\n") ||
                        (std::string(file.name) == "ZIBBA.IDX" &&
                         Contains(out,
                                  "Creating file ZIBBA.DAT\r\nCreation error!\r\n"
                                  "ZIBBA.IDX removed again\r\n")))
                << out;
            continue;
          }
          const std::vector<unsigned char>& bytes = it->second.data;
          EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                                  [&](unsigned char b) { return b == file.fill; }));
          if (startup_hit) continue;
          EXPECT_LE(bytes.size(), file.size);
          if (bytes.size() < file.size) {
            EXPECT_TRUE(Contains(out, created + "Disk full!\r\n")) << out;
          }
        }
      }
      EXPECT_EQ(n, counting.Seen() + 1);
    }
  }
}

// An interrupt comes at every operation of a run in turn. The run stops at
// its next safe point or completes; either way one more run leaves exactly
// the files of an undisturbed run.
TEST(SetupRunTest, InterruptAtEveryOperation) {
  for (const bool existing : {true, false}) {
    const auto board = [existing] {
      MemFileSystem mem;
      if (existing) mem.Put("ZIBBA.SYS", OldSystemFile());
      mem.Put("VOK.SET", kStartup);
      return mem;
    };
    MemFileSystem clean = board();
    FaultFileSystem counting(clean, testing_support::kCountOnly);
    StringConsole clean_console;
    ASSERT_EQ(setup::Run(counting, clean_console), 0);
    std::size_t n = 1;
    std::size_t stopped = 0;
    for (;; ++n) {
      SCOPED_TRACE(testing::Message() << "existing " << existing << " operation " << n);
      MemFileSystem mem = board();
      FaultFileSystem fs(mem, Fault{.at = n, .interrupt = SIGTERM});
      StringConsole console;
      common::NullConsole status;
      const common::Outcome outcome = setup::Run({fs, console, status, fs.Interrupts()});
      const int code = outcome.ExitCode();
      if (fs.Injected() == 0) break;
      if (outcome.IsInterrupted()) {
        ++stopped;
      } else {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(console.text, clean_console.text);
      }
      // What was said is the undisturbed output up to the step in hand, then
      // exactly the files of that step that this run made and removed; the
      // steps before it stand whole.
      if (outcome.IsInterrupted()) {
        const std::string& out = console.text;
        const std::size_t creating = out.rfind("Creating file ");
        const std::string step = creating == std::string::npos ? "" : out.substr(creating + 14, 9);
        const std::map<std::string, std::string> said = {
            {"", ""},
            {"ZIBBA.IDX", "Interrupted: ZIBBA.IDX removed\r\n"},
            {"ZIBBA.DAT", "Interrupted: ZIBBA.IDX and ZIBBA.DAT removed\r\n"},
            {"ZIBBA.CLR", "Interrupted: ZIBBA.CLR removed\r\n"},
        };
        const std::size_t shown = creating == std::string::npos ? 0 : out.find('\n', creating) + 1;
        const bool nothing_said = out == clean_console.text.substr(0, out.size());
        const bool step_said = creating != std::string::npos &&
                               out.substr(0, shown) == clean_console.text.substr(0, shown) &&
                               out.substr(shown) == said.at(step);
        EXPECT_TRUE(nothing_said || step_said) << out;
        if (step_said && step == "ZIBBA.CLR") {
          EXPECT_TRUE(mem.entries["ZIBBA.IDX"].data == clean.entries["ZIBBA.IDX"].data);
          EXPECT_TRUE(mem.entries["ZIBBA.DAT"].data == clean.entries["ZIBBA.DAT"].data);
        }
        if (step_said) {
          EXPECT_EQ(mem.entries.count(step), 0u);
        }
      }
      StringConsole again;
      ASSERT_EQ(setup::Run(mem, again), 0);
      ASSERT_EQ(mem.entries.size(), clean.entries.size());
      for (const auto& [name, entry] : clean.entries) {
        EXPECT_TRUE(mem.entries[name].data == entry.data) << name;
      }
    }
    EXPECT_EQ(n, counting.Seen() + 1);
    EXPECT_GT(stopped, 5u);
  }
}

// An interrupt while ZIBBA.DAT is made, and the step's files cannot be
// removed: each is named as incomplete, the note stays, and the next run
// removes them and makes the message base whole.
TEST(SetupRunTest, InterruptedStepWhoseFilesCannotBeRemoved) {
  MemFileSystem mem;
  // A data file of 400 KiB, written in two pieces: the interrupt comes
  // after the first.
  mem.Put("VOK.SET", "message-total 200\nmessage-size 2048\n");
  MemFileSystem clean = mem;
  StringConsole clean_console;
  ASSERT_EQ(setup::Run(clean, clean_console), 0);
  // Writes: the new system file, the note, ZIBBA.IDX, then ZIBBA.DAT.
  FaultFileSystem fs(mem, Fault{.kind = Op::kWrite, .at = 4, .interrupt = SIGTERM});
  fs.removals_fail = true;
  StringConsole console;
  common::NullConsole status;
  EXPECT_TRUE(setup::Run({fs, console, status, fs.Interrupts()}).IsInterrupted());
  EXPECT_EQ(fs.FirstTarget(), "ZIBBA.DAT");
  EXPECT_TRUE(
      console.text.ends_with("Creating file ZIBBA.DAT\r\n"
                             "Interrupted: ZIBBA.IDX is incomplete and could not be removed\r\n"
                             "Interrupted: ZIBBA.DAT is incomplete and could not be removed\r\n"))
      << console.text;
  EXPECT_EQ(mem.entries.count("SETUP.NEW"), 1u);
  StringConsole again, said;
  common::NoInterrupts none;
  ASSERT_EQ(setup::Run({mem, again, said, none}).ExitCode(), 0);
  EXPECT_EQ(said.text, "finishing what an earlier run left unfinished: ZIBBA.IDX removed\n");
  ASSERT_EQ(mem.entries.size(), clean.entries.size());
  for (const auto& [name, entry] : clean.entries) {
    EXPECT_TRUE(mem.entries[name].data == entry.data) << name;
  }
}

// True when `fs` holds exactly the files of `expected`, byte for byte.
testing::AssertionResult SameFiles(const MemFileSystem& expected, const MemFileSystem& fs) {
  std::vector<std::string> names, expected_names;
  for (const auto& [name, entry] : fs.entries) names.push_back(name);
  for (const auto& [name, entry] : expected.entries) expected_names.push_back(name);
  if (names != expected_names) {
    return testing::AssertionFailure() << testing::PrintToString(names) << " instead of "
                                       << testing::PrintToString(expected_names);
  }
  for (const auto& [name, entry] : expected.entries) {
    if (fs.entries.at(name).data != entry.data) return testing::AssertionFailure() << name;
  }
  return testing::AssertionSuccess();
}

// A power cut after every operation of a run in turn, with several choices of
// what the disk kept, a kill (everything kept) and torn writes: one more run
// on what is left gives exactly the files of an undisturbed run, and no
// others; after the last operation, the run's files are on the disk already.
TEST(SetupRunTest, CrashAtEveryOperation) {
  // A journal that a conversion of the index that is gone left; and a board
  // whose only missing file is the system file.
  enum Board {
    kNew,
    kExisting,
    kDataFileWithoutIndex,
    kJournalWithoutIndex,
    kOnlyTheSystemFileMissing
  };
  for (const Board kind :
       {kNew, kExisting, kDataFileWithoutIndex, kJournalWithoutIndex, kOnlyTheSystemFileMissing}) {
    MemFileSystem board;
    if (kind != kNew && kind != kOnlyTheSystemFileMissing) board.Put("ZIBBA.SYS", OldSystemFile());
    if (kind == kDataFileWithoutIndex || kind == kJournalWithoutIndex) {
      board.Put("zibba.dat", std::vector<unsigned char>(9000, 7));
    }
    if (kind == kJournalWithoutIndex) board.Put("idxconv.jnl", std::vector<unsigned char>(70, 3));
    board.Put("VOK.SET", kStartup);
    if (kind == kOnlyTheSystemFileMissing) {
      MemFileSystem made = board;
      StringConsole ignored;
      ASSERT_EQ(setup::Run(made, ignored), 0);
      board = MemFileSystem();
      for (const auto& [name, entry] : made.entries) {
        if (name != "ZIBBA.SYS") board.Put(name, entry.data);
      }
    }
    testing_support::CrashFileSystem clean(board, 0, 0);
    StringConsole clean_console;
    ASSERT_EQ(setup::Run(clean, clean_console), 0);
    const MemFileSystem expected = clean.Now();
    ASSERT_EQ(expected.entries.size(), 5u);
    for (std::size_t n = 1; n <= clean.Operations(); ++n) {
      for (const testing_support::CrashChoice crash : testing_support::CrashChoices(32)) {
        SCOPED_TRACE(testing::Message() << "board " << kind << " operation " << n << " seed "
                                        << crash.seed << " tear " << static_cast<int>(crash.tear));
        testing_support::CrashFileSystem fs(board, n, crash);
        StringConsole console;
        setup::Run(fs, console);
        ASSERT_TRUE(fs.Crashed());
        MemFileSystem after = fs.AfterCrash();
        if (n == clean.Operations()) {
          ASSERT_TRUE(SameFiles(expected, after));
        }
        StringConsole again, status;
        common::NoInterrupts interrupts;
        ASSERT_EQ(setup::Run({after, again, status, interrupts}).ExitCode(), 0);
        ASSERT_TRUE(SameFiles(expected, after));
      }
    }
  }
}

// The same sweep on boards that cannot take all that a run makes: a
// file-size limit that ZIBBA.DAT passes, a disk that takes no entry for the
// caller file, and the journal of a conversion of the index that is gone
// made immutable, so that no message base is made. The crash double answers
// as the board is: one more run after a crash at each operation gives
// exactly the files of an undisturbed run, which fails.
TEST(SetupRunTest, CrashAtEveryOperationWhereTheBoardRefuses) {
  enum Board { kSizeLimit, kNoEntryLeft, kImmutableJournal };
  for (const Board kind : {kSizeLimit, kNoEntryLeft, kImmutableJournal}) {
    MemFileSystem board;
    board.Put("VOK.SET", kStartup);
    if (kind == kSizeLimit) {
      // 3000 of the 4500 bytes of the message data.
      board.file_size_limit = 3000;
    } else if (kind == kNoEntryLeft) {
      // The startup file, the system file, the index and the message data,
      // and a note: the caller file cannot be made.
      board.free_entries = 4;
    } else {
      board.Put("ZIBBA.SYS", OldSystemFile());
      board.Put("idxconv.jnl", std::vector<unsigned char>(70, 3));
      board.entries["idxconv.jnl"].locked = true;
    }
    testing_support::CrashFileSystem clean(board, 0, 0);
    StringConsole clean_console;
    const int clean_code = setup::Run(clean, clean_console);
    ASSERT_EQ(clean_code, 1);
    const MemFileSystem expected = clean.Now();
    for (std::size_t n = 1; n <= clean.Operations(); ++n) {
      for (const testing_support::CrashChoice crash : testing_support::CrashChoices(16)) {
        SCOPED_TRACE(testing::Message() << "board " << kind << " operation " << n << " seed "
                                        << crash.seed << " tear " << static_cast<int>(crash.tear));
        testing_support::CrashFileSystem fs(board, n, crash);
        StringConsole console;
        setup::Run(fs, console);
        ASSERT_TRUE(fs.Crashed());
        MemFileSystem after = fs.AfterCrash();
        StringConsole again;
        setup::Run(after, again);
        ASSERT_TRUE(SameFiles(expected, after)) << again.text;
      }
    }
  }
}

// A crash of the run that cleans up what a killed run left, after each of its
// operations: one more run still gives exactly the undisturbed files.
TEST(SetupRunTest, CrashWhileCleaningUp) {
  MemFileSystem board;
  board.Put("zibba.dat", std::vector<unsigned char>(9000, 7));
  board.Put("VOK.SET", kStartup);
  testing_support::CrashFileSystem clean(board, 0, 0);
  StringConsole clean_console;
  ASSERT_EQ(setup::Run(clean, clean_console), 0);
  const MemFileSystem expected = clean.Now();
  // Boards that a kill or a power cut left with a note or a new system file.
  std::vector<MemFileSystem> boards;
  for (std::size_t n = 1; n <= clean.Operations(); ++n) {
    for (const unsigned seed : {0u, 5u}) {
      testing_support::CrashFileSystem fs(board, n, seed);
      StringConsole ignored;
      setup::Run(fs, ignored);
      const MemFileSystem& left = fs.AfterCrash();
      if (left.entries.count("SETUP.NEW") + left.entries.count("ZIBBASYS.NEW") != 0) {
        boards.push_back(left);
      }
    }
  }
  ASSERT_GE(boards.size(), 5u);
  for (std::size_t b = 0; b < boards.size(); ++b) {
    testing_support::CrashFileSystem cleanup(boards[b], 0, 0);
    StringConsole ignored;
    ASSERT_EQ(setup::Run(cleanup, ignored), 0);
    for (std::size_t n = 1; n <= cleanup.Operations(); ++n) {
      for (unsigned seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "board " << b << " operation " << n << " seed " << seed);
        testing_support::CrashFileSystem fs(boards[b], n, seed);
        StringConsole cut;
        setup::Run(fs, cut);
        MemFileSystem after = fs.AfterCrash();
        StringConsole again;
        ASSERT_EQ(setup::Run(after, again), 0);
        ASSERT_EQ(after.entries.size(), expected.entries.size());
        for (const auto& [name, entry] : expected.entries) {
          ASSERT_TRUE(after.entries[name].data == entry.data) << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

// A run holds the directory's lock exclusively; one that finds it held says
// so on standard error and waits, and its output and files are those of a run
// that did not wait. An interrupt while it waits ends it with nothing touched.
TEST(SetupRunTest, TakesTurnsWithAnotherRun) {
  MemFileSystem alone;
  alone.Put("VOK.SET", kStartup);
  StringConsole alone_out;
  ASSERT_EQ(setup::Run(alone, alone_out), 0);
  EXPECT_EQ(alone.held_lock, common::LockMode::kExclusive);

  struct Case {
    bool held_elsewhere, supported;
    int signal;
  };
  for (const Case c : {Case{true, true, 0}, Case{false, false, 0}, Case{true, true, SIGINT}}) {
    SCOPED_TRACE(testing::Message() << c.held_elsewhere << c.supported << c.signal);
    MemFileSystem fs;
    fs.Put("VOK.SET", kStartup);
    fs.lock_busy_tries = c.held_elsewhere ? 1 : 0;
    fs.locks_supported = c.supported;
    StringConsole out, status;
    TestInterrupts interrupts;
    interrupts.signal = c.signal;
    const common::Outcome outcome = setup::Run({fs, out, status, interrupts});
    const int code = outcome.ExitCode();
    EXPECT_EQ(status.text, c.held_elsewhere ? common::kWaitingLine : "");
    if (c.signal != 0) {
      EXPECT_TRUE(outcome.IsInterrupted());
      EXPECT_EQ(out.text, "");
      EXPECT_TRUE(fs.log.empty());
      continue;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.text, alone_out.text);
    EXPECT_EQ(fs.log, alone.log);
  }
}

}  // namespace
}  // namespace setup
