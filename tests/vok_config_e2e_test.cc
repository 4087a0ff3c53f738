// End-to-end runs of the built `vok-config` on boards that `setup` made:
// standard output, standard error and exit code, and every file unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

namespace {

using testing_support::Child;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Compared byte for byte: a wrong command line must end standard error with this text, and --help
// must begin standard output with it.
const std::string kUsage = "usage: vok-config [-C DIR] check|dump|format|list|lsp\n";

RunResult RunConfig(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return RunProgram(VOK_CONFIG_PROGRAM, dir.Path(), options);
}

std::string ReadText(const std::string& path) {
  const std::vector<unsigned char> bytes = TempDir::ReadPath(path);
  return std::string(bytes.begin(), bytes.end());
}

// Every file of the directory with its bytes and modification time, after
// the times have been set to a moment long past.
struct Snapshot {
  std::map<std::string, std::vector<unsigned char>> files;
  std::map<std::string, std::int64_t> times;
  // The defaulted comparison covers both maps, so a file added, removed, changed, or rewritten
  // with the same bytes makes two snapshots differ.
  bool operator==(const Snapshot&) const = default;
};

// The times are read as they stand. Call AgeFiles first, or a rewrite within the clock's
// resolution could leave a time that looks unchanged.
Snapshot Take(const TempDir& dir) {
  Snapshot snapshot{dir.Files(), {}};
  for (const auto& [name, bytes] : snapshot.files) {
    snapshot.times[name] = testing_support::ModificationTime(dir.Join(name));
  }
  return snapshot;
}

void AgeFiles(const TempDir& dir) {
  for (const std::string& name : dir.Names()) {
    testing_support::AgeFile(dir.Join(name));
  }
}

// A board that setup made from the example startup file.
void MakeBoard(const TempDir& dir, const std::string& extra = "") {
  // The extra lines come after the example's own, so a setting repeated there is read later than
  // the example's.
  dir.Write("VOK.SET", ReadText(EXAMPLE_STARTUP_FILE) + extra);
  // A failed ASSERT returns from this helper alone, which must be void for that. The calling test
  // goes on with the failure recorded.
  ASSERT_EQ(RunProgram(SETUP_PROGRAM, dir.Path()).exit_code, 0);
  AgeFiles(dir);
}

TEST(VokConfigEndToEnd, CheckAndDumpChangeNothing) {
  TempDir dir;
  MakeBoard(dir);
  const Snapshot before = Take(dir);
  const RunResult clean = RunConfig(dir, {"check"});
  EXPECT_EQ(clean.exit_code, 0);
  EXPECT_EQ(clean.output, "");
  EXPECT_EQ(clean.error_output, "");

  // A bad line, and a data file cut short.
  dir.Write("VOK.SET", ReadText(EXAMPLE_STARTUP_FILE) + "nod 5\n");
  testing_support::ResizeFile(dir.Join("ZIBBA.DAT"), 5000);
  // The write and the resize above gave both files fresh times. They are aged again so that the
  // next snapshot can show a rewrite by check or dump.
  AgeFiles(dir);
  const Snapshot changed = Take(dir);
  const RunResult check = RunConfig(dir, {"check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(
      check.output,
      "VOK.SET:42: error: Not a command: \"nod 5\"\n"
      "VOK.SET:42: warning: did you mean node?\n"
      "ZIBBA.DAT: error: 5000 bytes; the record vok-setup will store asks for 204800; set "
      "message-size 25 in VOK.SET, as the sizes of ZIBBA.IDX and ZIBBA.DAT give it; or, to start "
      "an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their "
      "messages\n");
  const RunResult dump = RunConfig(dir, {"dump"});
  // The dump comes from the record in ZIBBA.SYS, so neither the bad line in VOK.SET nor the short
  // data file makes it fail.
  EXPECT_EQ(dump.exit_code, 0);
  EXPECT_TRUE(dump.output.starts_with("; Startup file for vok-setup")) << dump.output;
  EXPECT_EQ(dump.error_output, "");
  const Snapshot after = Take(dir);
  EXPECT_TRUE(after.files == changed.files);
  EXPECT_EQ(after.times, changed.times);
  // A control on the snapshots themselves: the board was altered on purpose since the first one,
  // and the comparison has to notice it.
  EXPECT_FALSE(Take(dir) == before);
}

// The dump, as the startup file over the same system file, gives setup the
// same 920 bytes, texts behind their NULs included.
TEST(VokConfigEndToEnd, DumpCompilesBackIntoTheSameSystemFile) {
  TempDir dir;
  std::vector<unsigned char> old(920);
  // The pattern wraps at 256: byte 0 is 7, byte 1 is 38, byte 9 is 30. As 31 is odd, 256 bytes in
  // a row are all different, so a byte that was lost or moved shows up. The file must be there
  // before MakeBoard, so that setup compiles over it.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<unsigned char>(i * 31 + 7);
  dir.Write("ZIBBA.SYS", old);
  // Settings are repeated with shorter texts, 60 letters and then 12 and then 2 for modem-string,
  // so that the stored field can hold remains of a longer text behind the NUL of the last one.
  MakeBoard(dir, "modem-string " + std::string(60, 'Q') +
                     "\nmodem-string ATDT 5551234\n"
                     "modem-string AT\nfile-prefix longname\nfile-prefix ab\nevent 25 1 A\n");
  const RunResult dump = RunConfig(dir, {"dump"});
  ASSERT_EQ(dump.exit_code, 0) << dump.error_output;

  TempDir again;
  // The second setup has to start from the same record. Over a new system file, bytes that no
  // setting names would come out differently and the comparison below would fail.
  again.Write("ZIBBA.SYS", dir.Read("ZIBBA.SYS"));
  again.Write("VOK.SET", dump.output);
  const RunResult setup = RunProgram(SETUP_PROGRAM, again.Path());
  EXPECT_EQ(setup.exit_code, 0);
  // A remark by setup that names a line of the dump fails the test here, even when the exit code
  // is 0.
  EXPECT_EQ(setup.output.find(" at line "), std::string::npos) << setup.output;
  EXPECT_TRUE(again.Read("ZIBBA.SYS") == dir.Read("ZIBBA.SYS"));
}

TEST(VokConfigEndToEnd, DumpOfARecordThatNoStartupFileGives) {
  TempDir dir;
  MakeBoard(dir);
  std::vector<unsigned char> sys = dir.Read("ZIBBA.SYS");
  sys[543] = 't';  // the modem string's second letter in lower case
  dir.Write("ZIBBA.SYS", sys);
  const RunResult dump = RunConfig(dir, {"dump"});
  EXPECT_EQ(dump.exit_code, 1);
  // The byte is counted from 0 within the text: the field starts at offset 542, so offset 543 is
  // byte 1, and 0x74 is the letter t.
  EXPECT_EQ(dump.error_output,
            "vok-config: cannot write modem-string: a lower-case letter (0x74) at byte 1\n");
  // One setting that cannot be written does not stop the dump: the others are still printed, the
  // failed one is left out altogether, and exit code 1 tells that the dump is incomplete.
  EXPECT_NE(dump.output.find("\nnode 5\n"), std::string::npos);
  EXPECT_EQ(dump.output.find("modem-string"), std::string::npos);
}

// A system file shorter than a record is dumped as setup reads it, the
// missing bytes as 0, and said so; an empty one holds no record to dump.
TEST(VokConfigEndToEnd, DumpOfAShortOrEmptySystemFile) {
  TempDir dir;
  MakeBoard(dir);
  std::vector<unsigned char> sys = dir.Read("ZIBBA.SYS");
  sys.resize(600);
  dir.Write("ZIBBA.SYS", sys);
  const RunResult short_dump = RunConfig(dir, {"dump"});
  EXPECT_TRUE(short_dump.output.starts_with("; Startup file for")) << short_dump.output;
  // Just the start is compared, which leaves room for further messages about what the 320 missing
  // bytes, read as 0, give.
  EXPECT_TRUE(short_dump.error_output.starts_with(
      "vok-config: ZIBBA.SYS has 600 bytes, not 920: the missing bytes count as 0, as vok-setup "
      "reads them\n"))
      << short_dump.error_output;
  dir.Write("ZIBBA.SYS", std::vector<unsigned char>{});
  const RunResult empty = RunConfig(dir, {"dump"});
  // With no record at all the exit code is 2 and nothing is printed, unlike the partial dump
  // above, which exits with 1.
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.error_output, "vok-config: ZIBBA.SYS is empty: it holds no record\n");
}

TEST(VokConfigEndToEnd, CommandLine) {
  TempDir dir;
  testing_support::MakeDirectory(dir.Join("board"));
  // Options may be shortened (--vers) but commands may not (li). Control characters from the
  // command line come back as visible escapes such as \x1b, so they never reach the terminal raw.
  // The last row exits with 0 because warnings and notes are not errors; it also shows that the
  // dump before it created nothing in the board directory.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  } cases[] = {
      {{"--version"}, 0, "vok-config 1.0.0\n", ""},
      {{"frob"}, 2, "", "vok-config: unknown command frob\n" + kUsage},
      {{"--frob", "check"}, 2, "", "vok-config: unknown option --frob\n" + kUsage},
      {{"-C", "nowhere", "check"},
       2,
       "",
       "vok-config: cannot enter the directory nowhere: no such directory\n"},
      {{"--dir=board", "li"}, 2, "", "vok-config: unknown command li\n" + kUsage},
      {{"\x1b]0;t\a"}, 2, "", "vok-config: unknown command \\x1b]0;t\\x07\n" + kUsage},
      {{"-C", "\x1b[31mX", "check"},
       2,
       "",
       "vok-config: cannot enter the directory \\x1b[31mX: no such directory\n"},
      {{"-Cboard", "check", "\x1b[2J"}, 2, "", "vok-config: one command only: \\x1b[2J\n" + kUsage},
      {{"check", "--vers"}, 0, "vok-config 1.0.0\n", ""},
      {{"-C", "board", "dump"}, 2, "", "vok-config: no readable ZIBBA.SYS in this directory\n"},
      {{"-C", "board", "check"},
       0,
       "VOK.SET: warning: missing; vok-setup goes on with the defaults\n"
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n",
       ""},
  };
  for (const auto& c : cases) {
    // The rows share the same three expectations, so the trace is what tells which command line
    // failed.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult run = RunConfig(dir, c.args);
    EXPECT_EQ(run.exit_code, c.code);
    EXPECT_EQ(run.output, c.out);
    EXPECT_EQ(run.error_output, c.err);
  }
  const RunResult help = RunConfig(dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.output.starts_with(kUsage));
  // The exact list shows that no run left a file in the starting directory, and that -C did not
  // create the directory nowhere.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"board"});
}

// vok-config shares the directory's lock: a run that changes the board
// holds it up, another reader does not.
TEST(VokConfigEndToEnd, WaitsOnlyForARunThatChangesTheBoard) {
  TempDir dir;
  MakeBoard(dir);
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive);
    // Windows has one owner for the lock: readers take turns there too.
    if (!exclusive && !testing_support::PosixOnly("shared locks").empty()) continue;
    testing_support::DirectoryLock lock(dir, exclusive);
    ASSERT_TRUE(lock.Held());
    RunOptions options;
    options.args = {"check"};
    Child child(VOK_CONFIG_PROGRAM, dir.Path(), options);
    child.AwaitErrorOutput();
    // This must be read while the lock is still held. Once it is released, a child that had been
    // waiting could finish, and the two cases would look alike.
    const bool waiting = child.Poll();
    lock.Release();
    // Waiting for the child before the release would hang in the exclusive case, since the child
    // waits for this very lock.
    const RunResult result = child.Wait();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "");
    if (!exclusive) {
      // With a shared lock the child must have ended while the test still held it, without a word
      // about waiting.
      EXPECT_FALSE(waiting);
      EXPECT_EQ(result.error_output, "");
    } else {
      EXPECT_TRUE(waiting);
      EXPECT_EQ(result.error_output, "waiting for another run in this directory to finish\n");
    }
  }
}

// `list` gives what idxconv lists after converting, for an index of 2a and
// 2b records with a trailing piece, and converts nothing.
TEST(VokConfigEndToEnd, ListIsIdxconvsListingWithoutConverting) {
  std::vector<unsigned char> index;
  for (std::size_t r = 0; r < 5000; ++r) {
    std::vector<unsigned char> record(120, static_cast<unsigned char>(r));
    const unsigned char old[6] = {88, 1, 25, 14, static_cast<unsigned char>(r % 60), 1};
    const unsigned char converted[6] = {0x39, 0x10, 0xA0, 0x70, 0, 0};
    // The six bytes at offset 108 decide the layout. Every third record from 0 to 4998 gets the 2a
    // form, which makes 1667, and the other 3333 get the 2b form.
    std::copy_n(r % 3 == 0 ? old : converted, 6, record.begin() + 108);
    index.insert(index.end(), record.begin(), record.end());
  }
  index.insert(index.end(), {1, 2, 3});
  TempDir dir;
  // The name is in lower case on purpose: the program has to find the file and show the name as
  // the directory has it.
  dir.Write("zibba.idx", index);
  testing_support::AgeFile(dir.Join("zibba.idx"));
  const std::int64_t aged = testing_support::ModificationTime(dir.Join("zibba.idx"));
  const RunResult list = RunConfig(dir, {"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.error_output,
            "zibba.idx: 5000 records, 1667 in the 2a layout and 3333 in the 2b layout\n"
            "zibba.idx: 3 bytes after the last whole record, which vok-idxconv leaves alone\n");
  EXPECT_TRUE(dir.Read("zibba.idx") == index);
  EXPECT_EQ(testing_support::ModificationTime(dir.Join("zibba.idx")), aged);
  // The conversion rewrites the index, so it comes after the listing and after the checks that the
  // listing left bytes and time alone.
  const RunResult conversion = RunProgram(IDXCONV_PROGRAM, dir.Path());
  ASSERT_EQ(conversion.exit_code, 0);
  const std::string banner =
      "converts Vok 2a message base to Vok 2b message base (very quickly)\r\n";
  const std::string ignoring = "Ignoring 3 bytes after the last whole record\r\n";
  // The listing's standard output is the middle of idxconv's. The banner is missing from it, and
  // the remark on the trailing bytes goes to standard error in other words.
  EXPECT_EQ(banner + list.output + ignoring, conversion.output);
  // Over the converted index the listing is the same.
  EXPECT_EQ(RunConfig(dir, {"list"}).output, list.output);

  // One of each is said in the singular.
  std::vector<unsigned char> one(index.begin(), index.begin() + 120);
  // Record 0 is in the 2a layout, and one more byte makes the file 121 bytes long.
  one.push_back(9);
  dir.Write("zibba.idx", one);
  EXPECT_EQ(RunConfig(dir, {"list"}).error_output,
            "zibba.idx: 1 record, 1 in the 2a layout and 0 in the 2b layout\n"
            "zibba.idx: 1 byte after the last whole record, which vok-idxconv leaves alone\n");
  // The date comes from the record's bytes 88, 1, 25, 14 and the minute 0 % 60. That idxconv still
  // finds a 2a record here fits with list having converted nothing.
  EXPECT_EQ(RunProgram(IDXCONV_PROGRAM, dir.Path()).output,
            banner + "01-25-88 14:00\r\nIgnoring 1 byte after the last whole record\r\n");
}

}  // namespace

namespace {

// A line of 2 MB is one finding, which says how many lines setup reads it
// as, in text and in JSON; the lines around it are setup's as ever.
TEST(VokConfigEndToEnd, AHugeLineIsOneFinding) {
  TempDir dir;
  MakeBoard(dir);
  // Cut into pieces of 255, the 2000000 spaces give 7843 full ones (1999965 characters) and one of
  // 35, so 7844 lines, 7843 more than an editor counts. The finding on the last line still uses
  // the editor's number, 3.
  dir.Write("VOK.SET", "node 5\n" + std::string(2000000, ' ') + "\nnod 5\n");
  const std::string warning =
      "the line has 1999965 characters or more: vok-setup reads it as 7844 lines of up to 255 "
      "characters, each a line of its own, so its line numbers after it run ahead of an editor's "
      "by 7843";
  const RunResult text = RunConfig(dir, {"check"});
  // The exit code comes from the error on the last line; the huge line by itself is a warning.
  EXPECT_EQ(text.exit_code, 1);
  EXPECT_TRUE(text.output.starts_with("VOK.SET:2: warning: " + warning +
                                      "\n"
                                      "VOK.SET:3: error: Not a command: \"nod 5\"\n"))
      << text.output;
  const RunResult json = RunConfig(dir, {"check", "--format=json"});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_NE(json.output.find("\"message\": \"" + warning + "\""), std::string::npos);
  std::size_t count = 0;
  // Counting the finding's code in the JSON shows that the 7844 pieces are not reported one by
  // one.
  for (std::size_t at = json.output.find("line-over-255"); at != std::string::npos;
       at = json.output.find("line-over-255", at + 1)) {
    ++count;
  }
  // The failure text is cut to 2000 characters, as an output with a finding for each piece would
  // be very long.
  EXPECT_EQ(count, 1u) << json.output.substr(0, 2000);
}

}  // namespace
