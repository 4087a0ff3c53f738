#include "vok-config/board_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "setup/setup_run.h"
#include "setup/startup_reader.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/random_startup.h"
#include "tests/support/string_console.h"
#include "vok-config/config_run.h"
#include "vok-config/findings.h"

namespace vok_config {
namespace {

using testing_support::MemFileSystem;
using testing_support::StringConsole;
using testing_support::TestInterrupts;

struct Outcome {
  int code;
  std::string out, err;
};

std::string entered;  // the directory that the last run entered
bool Enter(const std::string& path) {
  entered = path;
  return path != "missing";
}

Outcome RunConfig(MemFileSystem& fs, const std::vector<std::string>& args) {
  StringConsole out, err;
  TestInterrupts interrupts;
  const int code = vok_config::Run({fs, out, err, interrupts}, args, Enter);
  return {code, out.text, err.text};
}

// No operation of the run changed a file.
void ExpectNothingWritten(const MemFileSystem& fs) {
  for (const std::string& entry : fs.log) {
    EXPECT_FALSE(entry.starts_with("create") || entry.starts_with("write") ||
                 entry.starts_with("remove"))
        << entry;
  }
}

// setup's reports of the startup text, as check writes them.
std::string SetupReportsAsFindings(const std::string& text) {
  MemFileSystem fs;
  fs.Put("VOK.SET", text);
  StringConsole console;
  setup::BoardSettings settings;
  setup::SetDefaults(settings.record);
  setup::ReadStartupFile(fs, console, settings, "VOK.SET");
  std::string findings;
  const std::string& out = console.text;
  const std::string head = " in file VOK.SET at line ";
  for (std::size_t at = 0; (at = out.find(head, at)) != std::string::npos;) {
    const std::size_t start = out.rfind('\n', at);
    const std::size_t message_start = start == std::string::npos ? 0 : start + 1;
    const std::size_t number_end = out.find("\r\n", at);
    const std::size_t shown_end = out.find("\"\r\n", number_end + 5);
    findings += Escaped("VOK.SET:" + out.substr(at + head.size(), number_end - at - head.size()) +
                        ": error: " + out.substr(message_start, at - message_start) + ": \"" +
                        out.substr(number_end + 5, shown_end - number_end - 5) + "\"") +
                "\n";
    at = shown_end;
  }
  return findings;
}

std::string ErrorLines(const std::string& out) {
  std::string lines;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at + 1);
    if (line.find(": error: ") != std::string::npos) lines += line;
    at = end + 1;
  }
  return lines;
}

TEST(BoardCheckTest, ReportsExactlyTheLinesThatSetupReports) {
  testing_support::RandomStartup random(88);
  int with_errors = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const std::string text = random.File(30);
    MemFileSystem fs;
    fs.Put("VOK.SET", text);
    const Outcome check = RunConfig(fs, {"check"});
    const std::string expected = SetupReportsAsFindings(text);
    EXPECT_EQ(ErrorLines(check.out), expected) << text;
    EXPECT_EQ(check.code, expected.empty() ? 0 : 1);
    with_errors += !expected.empty();
    ExpectNothingWritten(fs);
  }
  EXPECT_GT(with_errors, 100);
}

TEST(BoardCheckTest, LineNumbersAreAnEditorsCount) {
  MemFileSystem fs;
  fs.Put("VOK.SET", std::string(300, 'x') + "\r\nnod 5\n");
  const Outcome check = RunConfig(fs, {"check"});
  EXPECT_EQ(ErrorLines(check.out),
            "VOK.SET:1: error: Incomplete command: \"" + std::string(200, 'x') + "\"\n" +
                "VOK.SET:1: error: Incomplete command: \"" + std::string(45, 'x') + "\"\n" +
                "VOK.SET:2: error: Not a command: \"nod 5\"\n");
}

TEST(BoardCheckTest, WarningsForWhatSetupTakesButWasLikelyNotMeant) {
  MemFileSystem fs;
  fs.Put("vok.set",
         "max-baud 115200\nnode five\nnode 12x 7\nzone yes\nnet off\nfile-prefix ab cd\n"
         "topic technical Technical talk about computers\nmax-baud 2400 ; fine\n"
         "event 9:15 65536 b\n");
  const Outcome check = RunConfig(fs, {"check"});
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out,
            "vok.set:1: warning: 115200 is over 65535; vok-setup stores 49664\n"
            "vok.set:2: warning: \"five\" is no number; vok-setup stores 0\n"
            "vok.set:3: warning: node is given again; this line overrides line 2\n"
            "vok.set:3: warning: \"12x\" is read as 12\n"
            "vok.set:3: warning: words after the value are ignored: \"7\"\n"
            "vok.set:4: warning: \"yes\" gives 0 for zone, not 1\n"
            "vok.set:6: warning: words after the value are ignored: \"cd\"\n"
            "vok.set:7: warning: topic name \"technical\" is cut to \"technica\"\n"
            "vok.set:7: warning: topic description is cut to its first 24 characters: "
            "\"Technical talk about com\"\n"
            "vok.set:8: warning: max-baud is given again; this line overrides line 1\n"
            "vok.set:9: warning: event number 65536 is over 65535; vok-setup stores 0\n"
            "ZIBBA.SYS: note: missing; vok-setup will make it\n"
            "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
            "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
            "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n");
}

// The mistakes that setup takes in silence: each startup text and the lines
// check says of it (the notes about the missing board files left out).
TEST(BoardCheckTest, WarningsTable) {
  const std::string long_line = "node 5" + std::string(249, ' ') + "net 7\n";
  const struct {
    std::string text;
    std::string said;
  } cases[] = {
      {"message-topics 5\n",
       "VOK.SET:1: warning: \"message-topics\" is read by its first nine characters: vok-setup "
       "sets "
       "message-total\n"},
      {"modem-strength 3\n",
       "VOK.SET:1: warning: \"modem-strength\" is read by its first nine characters: vok-setup "
       "sets "
       "modem-string\n"},
      {"message-tot 7\nTIME-LIMIT 9\n", ""},
      {"nod 5\n",
       "VOK.SET:1: error: Not a command: \"nod 5\"\nVOK.SET:1: warning: did you mean node?\n"},
      {"mesage-total 5\n",
       "VOK.SET:1: error: Not a command: \"mesage-total 5\"\n"
       "VOK.SET:1: warning: did you mean message-total?\n"},
      {"frobnicate 1\n", "VOK.SET:1: error: Not a command: \"frobnicate 1\"\n"},
      {"event 2.30 60 A\n",
       "VOK.SET:1: warning: \"2.30\" is no H:MM time; vok-setup stores 2:00\n"},
      {"event 2:3O 60 A\n",
       "VOK.SET:1: warning: \"2:3O\" is no H:MM time; vok-setup stores 2:03\n"},
      {"event 14h30 60 A\n",
       "VOK.SET:1: warning: \"14h30\" is no H:MM time; vok-setup stores 14:00\n"},
      {"event 2:30 sixty A\n", "VOK.SET:1: warning: \"sixty\" is no number; vok-setup stores 0\n"},
      {"message-total 1,000\n",
       "VOK.SET:1: warning: 1,000 is read as 1: a comma separates words; write 1000\n"},
      {"message-total 0\nmessage-size 0\ncallers 0\n",
       "VOK.SET:1: warning: message-total 0: vok-setup makes an empty message base\n"
       "VOK.SET:2: warning: message-size 0: vok-setup makes an empty message base\n"
       "VOK.SET:3: warning: callers 0: vok-setup makes an empty caller file\n"},
      {long_line,
       "VOK.SET:1: warning: the line is over 255 characters: vok-setup reads column 256 on as a "
       "line "
       "of its own: \"net 7\"\n"},
      {"\xEF\xBB\xBFzone 2\n",
       "VOK.SET:1: error: Not a command: \"\\xef\\xbb\\xbfzone 2\"\n"
       "VOK.SET:1: warning: the file starts with a UTF-8 byte-order mark (EF BB BF), which "
       "vok-setup "
       "reads as part of the first word; save VOK.SET without it\n"},
      {"modem-string atz\xE4\ntopic news Neues f\xFCr alle\n",
       "VOK.SET:1: warning: modem-string holds bytes outside ASCII (0xE4); the board shows them in "
       "its own code page, and vok-setup drops 0x8D\n"
       "VOK.SET:2: warning: topic holds bytes outside ASCII (0xFC); the board shows them in its "
       "own code page, and vok-setup drops 0x8D\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MemFileSystem fs;
    fs.Put("VOK.SET", c.text);
    const Outcome check = RunConfig(fs, {"check"});
    std::string said;
    for (std::size_t at = 0; at < check.out.size();) {
      const std::size_t end = check.out.find('\n', at) + 1;
      const std::string line = check.out.substr(at, end - at);
      if (line.starts_with("VOK.SET")) said += line;
      at = end;
    }
    EXPECT_EQ(said, c.said);
  }
}

// A board that setup made, then changed one way or another.
TEST(BoardCheckTest, TheBoardsFilesAgainstTheRecord) {
  const std::string startup = "node 5\n";
  const struct {
    const char* name;
    void (*change)(MemFileSystem& fs);
    int code;
    std::string out;
  } cases[] = {
      {"as vok-setup left it", [](MemFileSystem&) {}, 0, ""},
      {"a short data file", [](MemFileSystem& fs) { fs.entries["ZIBBA.DAT"].data.resize(5000); }, 1,
       "ZIBBA.DAT: error: 5000 bytes; the record vok-setup will store asks for 102400; set "
       "message-size 100 in VOK.SET, as the sizes of ZIBBA.IDX and ZIBBA.DAT give it; or, to "
       "start an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their "
       "messages\n"},
      {"a long caller file under another case",
       [](MemFileSystem& fs) {
         fs.entries["zibba.clr"] = fs.entries["ZIBBA.CLR"];
         fs.entries["zibba.clr"].data.push_back(0);
         fs.entries.erase("ZIBBA.CLR");
       },
       1,
       "zibba.clr: error: 14001 bytes; the record vok-setup will store asks for 14000; to start an "
       "empty caller file, move zibba.clr away: the board loses its callers\n"},
      {"no index", [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.IDX"); }, 0,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: warning: vok-setup will make it anew, all Ctrl-Z, since ZIBBA.IDX is missing\n"},
      {"no data file", [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.DAT"); }, 1,
       "ZIBBA.DAT: error: missing; vok-setup makes it only together with ZIBBA.IDX; to start an "
       "empty "
       "message base, move ZIBBA.IDX away: the board loses its messages\n"},
      {"no caller file", [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.CLR"); }, 0,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"},
      {"a conversion that was killed", [](MemFileSystem& fs) { fs.Put("idxconv.jnl", "IDXJ"); }, 0,
       "idxconv.jnl: warning: an interrupted conversion; run vok-idxconv to finish it\n"},
      {"a vok-setup run killed while making the message base",
       [](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n");
         fs.entries["ZIBBA.IDX"].data.resize(100);
         fs.entries.erase("ZIBBA.DAT");
       },
       0,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "SETUP.NEW: note: a vok-setup run left ZIBBA.IDX and ZIBBA.DAT unfinished; the next run "
       "makes "
       "them anew\n"},
      {"a vok-setup run killed while making the caller file",
       [](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
         fs.entries["ZIBBA.CLR"].data.resize(1000);
       },
       0,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "SETUP.NEW: note: a vok-setup run left ZIBBA.CLR unfinished; the next run makes it anew\n"},
      {"a torn note and a new system file of a killed run",
       [](MemFileSystem& fs) {
         fs.Put("SETUP.NEW", "setup is mak");
         fs.Put("ZIBBASYS.NEW", "");
       },
       0,
       "SETUP.NEW: note: left by a vok-setup run that was stopped; vok-setup will remove it\n"
       "ZIBBASYS.NEW: note: left by a vok-setup run that was stopped before ZIBBA.SYS was whole; "
       "vok-setup will remove it\n"},
      {"an index with 2a records",
       [](MemFileSystem& fs) {
         fs.entries["ZIBBA.IDX"].data[112] = 1;
         fs.entries["ZIBBA.IDX"].data[120 * 7 + 113] = 1;
       },
       0, "ZIBBA.IDX: warning: 2 records are still in the 2a layout; run vok-idxconv\n"},
      {"an index with a 2a record and a trailing piece that would look like one",
       [](MemFileSystem& fs) {
         std::vector<unsigned char>& index = fs.entries["ZIBBA.IDX"].data;
         index[112] = 1;
         index.insert(index.end(), 119, 0xFF);
       },
       1,
       "ZIBBA.IDX: error: 6119 bytes; the record vok-setup will store asks for 6000; to start an "
       "empty "
       "message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their messages\n"
       "ZIBBA.IDX: warning: 1 record is still in the 2a layout; run vok-idxconv\n"},
      {"an edited startup file",
       [](MemFileSystem& fs) { fs.Put("VOK.SET", "node 6\nmessage-total 60\ntopic a b\n"); }, 1,
       "ZIBBA.SYS: warning: node: 5 -> 6; run vok-setup\n"
       "ZIBBA.SYS: warning: message-total: 50 -> 60; run vok-setup\n"
       "ZIBBA.SYS: warning: topic 1: free -> \"a b\"; run vok-setup\n"
       "ZIBBA.IDX: error: 6000 bytes; it fits ZIBBA.SYS, but the record vok-setup will store asks "
       "for 7200; set message-total 50 in VOK.SET, as ZIBBA.SYS has it; or, to start an empty "
       "message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their messages\n"
       "ZIBBA.DAT: error: 102400 bytes; it fits ZIBBA.SYS, but the record vok-setup will store "
       "asks "
       "for 122880; set message-total 50 in VOK.SET, as ZIBBA.SYS has it; or, to start an empty "
       "message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their messages\n"},
      {"a short system file", [](MemFileSystem& fs) { fs.entries["ZIBBA.SYS"].data.resize(100); },
       0, "ZIBBA.SYS: warning: 100 bytes, not a whole record of 920; run vok-setup\n"},
      {"a system file that cannot be opened",
       [](MemFileSystem& fs) { fs.entries["ZIBBA.SYS"].directory = true; }, 1,
       "ZIBBA.SYS: error: cannot be opened; vok-setup cannot use it\n"},
      {"no startup file", [](MemFileSystem& fs) { fs.entries.erase("VOK.SET"); }, 0,
       "VOK.SET: warning: missing; vok-setup goes on with the defaults\n"
       "ZIBBA.SYS: warning: node: 5 -> 0; run vok-setup\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileSystem fs;
    fs.Put("VOK.SET", startup);
    StringConsole console;
    ASSERT_EQ(setup::Run(fs, console), 0);
    c.change(fs);
    fs.log.clear();
    const Outcome check = RunConfig(fs, {"check"});
    EXPECT_EQ(check.out, c.out);
    EXPECT_EQ(check.code, c.code);
    ExpectNothingWritten(fs);
  }
}

// The promise of check: when it passes a board, running setup gives a board
// that it passes too. Random edits of boards that setup made: the sizes up
// and down, texts changed, files removed or cut, the system file gone.
TEST(BoardCheckTest, WhenCheckPassesSetupLeavesABoardThatPasses) {
  std::mt19937 random(2027);
  const auto pick = [&random](std::initializer_list<unsigned> values) {
    return *(values.begin() + random() % values.size());
  };
  const auto startup = [&] {
    std::string text = "node " + std::to_string(random() % 9) + "\n";
    if (random() % 2 != 0) text += "message-total " + std::to_string(pick({0, 1, 3, 50})) + "\n";
    if (random() % 2 != 0) text += "message-size " + std::to_string(pick({0, 100, 2048})) + "\n";
    if (random() % 2 != 0) text += "callers " + std::to_string(pick({0, 2, 100})) + "\n";
    if (random() % 3 == 0) text += "modem-string atz " + std::to_string(random() % 99) + "\n";
    if (random() % 3 == 0) text += "topic news News of the board\n";
    return text;
  };
  int passed_before = 0;
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    MemFileSystem fs;
    fs.Put("VOK.SET", startup());
    StringConsole made;
    ASSERT_EQ(setup::Run(fs, made), 0);
    if (random() % 2 != 0) fs.Put("VOK.SET", startup());
    for (const char* name : {"ZIBBA.IDX", "ZIBBA.DAT", "ZIBBA.CLR", "ZIBBA.SYS"}) {
      const unsigned edit = random() % 8;
      if (edit == 0) fs.entries.erase(name);
      if (edit == 1 && fs.entries.count(name) != 0) {
        std::vector<unsigned char>& data = fs.entries[name].data;
        data.resize(data.size() / 2);
      }
    }
    const Outcome before = RunConfig(fs, {"check"});
    if (before.code != 0) continue;
    ++passed_before;
    StringConsole again;
    ASSERT_EQ(setup::Run(fs, again), 0);
    const Outcome after = RunConfig(fs, {"check"});
    EXPECT_EQ(after.code, 0) << "before setup:\n" << before.out << "after:\n" << after.out;
  }
  EXPECT_GT(passed_before, 100);
}

TEST(BoardCheckTest, CommandLine) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* out_start;
    const char* err;
    const char* entered;
  } cases[] = {
      {{}, 2, "", "vok-config: no command given\nusage: vok-config [-C DIR] check|dump|list\n", ""},
      {{"frob"},
       2,
       "",
       "vok-config: unknown command frob\nusage: vok-config [-C DIR] check|dump|list\n",
       ""},
      {{"-x", "check"},
       2,
       "",
       "vok-config: unknown option -x\nusage: vok-config [-C DIR] check|dump|list\n",
       ""},
      {{"check", "dump"},
       2,
       "",
       "vok-config: one command only: dump\nusage: vok-config [-C DIR] check|dump|list\n",
       ""},
      {{"-C"},
       2,
       "",
       "vok-config: option -C needs a directory\nusage: vok-config [-C DIR] check|dump|list\n",
       ""},
      {{"--help"}, 0, "usage: vok-config [-C DIR] check|dump|list\n\n", "", ""},
      {{"check", "--version"}, 0, "vok-config 1.0.0\n", "", ""},
      {{"-C", "board", "check"}, 0, "VOK.SET: warning", "", "board"},
      {{"check", "-Cboard"}, 0, "VOK.SET: warning", "", "board"},
      {{"--directory=board", "dump"}, 0, "; Startup file", "", "board"},
      {{"--directory", "missing", "dump"},
       2,
       "",
       "vok-config: cannot enter the directory missing\n",
       "missing"},
      {{"--", "check"}, 0, "VOK.SET: warning", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    MemFileSystem fs;
    StringConsole console;
    ASSERT_EQ(setup::Run(fs, console), 0);
    fs.entries.erase("ZIBBA.DAT");  // an error for check, if it gets that far
    fs.Put("ZIBBA.DAT", std::vector<unsigned char>(102400, 26));
    entered.clear();
    const Outcome run = RunConfig(fs, c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << run.out;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(entered, c.entered);
  }
}

// A reader shares the directory's lock: it waits only for a run that holds
// it alone, and an interrupt while it waits ends it with nothing read.
TEST(BoardCheckTest, SharesTheDirectorysLock) {
  for (const char* command : {"check", "dump"}) {
    for (const int signal : {0, SIGINT}) {
      SCOPED_TRACE(testing::Message() << command << " " << signal);
      MemFileSystem fs;
      StringConsole console;
      ASSERT_EQ(setup::Run(fs, console), 0);
      fs.log.clear();
      fs.lock_busy_tries = 1;
      StringConsole out, err;
      TestInterrupts interrupts;
      interrupts.signal = signal;
      const int code = vok_config::Run({fs, out, err, interrupts}, {command}, Enter);
      EXPECT_EQ(err.text, "waiting for another run in this directory to finish\n");
      if (signal != 0) {
        EXPECT_EQ(code, common::kInterrupted);
        EXPECT_TRUE(fs.log.empty());
        EXPECT_EQ(out.text, "");
      } else {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(fs.held_lock, common::LockMode::kShared);
      }
    }
  }
}

}  // namespace
}  // namespace vok_config
