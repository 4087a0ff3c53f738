/*
 * Runs vok-config's commands, above all `check`, on boards held in memory and compares exact
 * output, exit codes and the writes logged. A typical test lets setup make a board, changes it,
 * then runs check on it. Setup itself serves as the measure in several tests: its reports of the
 * startup text, its dry run and its real run are set against what check says. The random tests use
 * fixed seeds and count how often the interesting branch was reached, so that they cannot pass on
 * boards that exercise nothing.
 */
#include "vok-config/board_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/directory_wrapper.h"
#include "setup/setup_run.h"
#include "setup/startup_reader.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/listed.h"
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

// What one run of vok-config left behind: the exit code as a plain number and the texts of both
// consoles. Within this namespace the name hides common::Outcome, which is therefore written out
// in full below.
struct Outcome {
  int code;
  std::string out, err;
};

// Shared by the runs, because Enter is passed as a plain function and has nowhere else to keep it.
// A test that looks at it has to clear it before its run, as CommandLine does; otherwise it sees
// the directory of an earlier one.
std::string entered;  // the directory that the last run entered
// Stands in for changing the directory: it records the name and leaves the file system as it is,
// so the run goes on with the same board. The name "missing" fails with ENOENT, which CommandLine
// expects to read as "no such directory".
common::IoStatus Enter(const std::string& path) {
  entered = path;
  return path == "missing" ? common::IoStatus::Failed({"enter", path, ENOENT})
                           : common::IoStatus::Ok();
}

// Goes through the command line as the program does, with new consoles and a new interrupt source
// for the run. What carries over between two calls is therefore `fs` with its log, and `entered`.
Outcome RunConfig(MemFileSystem& fs, const std::vector<std::string>& args) {
  StringConsole out, err;
  TestInterrupts interrupts;
  // The context is put together in the order file system, output, errors, interrupts; out and err
  // have the same type, so the compiler would not notice if they were swapped.
  const common::Outcome outcome = vok_config::Run({fs, out, err, interrupts}, args, Enter);
  const int code = outcome.ExitCode();
  return {code, out.text, err.text};
}

// No operation of the run changed a file.
void ExpectNothingWritten(const MemFileSystem& fs) {
  // The log holds whatever ran on `fs` before, setup's own writes included. A test that made its
  // board with setup must clear the log before the run that it wants to judge.
  for (const std::string& entry : fs.log) {
    EXPECT_FALSE(entry.starts_with("create") || entry.starts_with("write") ||
                 entry.starts_with("remove"))
        << entry;
  }
}

// A finding's text as a reader sees it: printable ASCII as it is, every
// other byte as \x and two lower-case hex digits.
std::string Shown(const std::string& text) {
  // Written apart from the program's Escaped on purpose of comparison: expected texts built with
  // this one would show a change in the other's rules.
  std::string shown;
  for (const char c : text) {
    // Holds whether char is signed or not: a byte such as 0x80 is either negative and below ' ',
    // or 128 and above '~', and goes to the escape both ways.
    if (c >= ' ' && c <= '~') {
      shown += c;
    } else {
      // Room for the backslash, the x, two digits and the ending NUL. Two digits are enough
      // because the value passes through unsigned char first; cast straight to unsigned, a
      // negative char would print as eight digits and be cut.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      shown += hex;
    }
  }
  return shown;
}

// The bytes on either side of printable ASCII's edges, written out.
TEST(EscapedTest, OnlyPrintableAsciiStandsAsItIs) {
  // The rows take the last byte before and the first byte after the printable range: 0x1f and 0x7f
  // are escaped, while ' ' (0x20) and '~' (0x7e) stay. The row with a NUL gives its length, 3,
  // since a plain literal would end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {" ~", " ~"},
      {"\x1f", "\\x1f"},
      {"\x7f", "\\x7f"},
      {"\x80\xff", "\\x80\\xff"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\r\n", "\\x09\\x0d\\x0a"},
      {"\x1b[2J", "\\x1b[2J"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(Escaped(text), escaped) << escaped;
}

// setup's reports of the startup text, as check writes them.
std::string SetupReportsAsFindings(const std::string& text) {
  // Runs setup's own reader over the text and rewrites its console output in check's form. Setup's
  // line number is copied unchanged, so a comparison with check holds for texts of short lines;
  // after a line of 255 characters or more, setup's count runs ahead of check's.
  MemFileSystem disk;
  disk.Put("VOK.SET", text);
  common::FileSystem fs = testing_support::Listed(disk);
  StringConsole console;
  setup::BoardSettings settings;
  setup::SetDefaults(settings.record);
  setup::ReadStartupFile(fs, console, settings, "VOK.SET");
  std::string findings;
  const std::string& out = console.text;
  // The fixed middle of a report. The message stands before it on the same console line, the line
  // number after it, and the offending text on the next console line, in quotes.
  const std::string head = " in file VOK.SET at line ";
  // The search position moves inside the condition: each find starts where the last report's
  // quoted text ended, and the loop stops when no further report is found.
  for (std::size_t at = 0; (at = out.find(head, at)) != std::string::npos;) {
    // Looks back to the end of the previous console line, since the message begins right after it.
    // On the very first console line there is none, and the message starts at 0.
    const std::size_t start = out.rfind('\n', at);
    const std::size_t message_start = start == std::string::npos ? 0 : start + 1;
    const std::size_t number_end = out.find("\r\n", at);
    // The 5 skips the line end (2) and the three characters that stand before the text. Searching
    // for the quote together with the line end lets a quote inside the startup line pass as part
    // of the text.
    const std::size_t shown_end = out.find("\"\r\n", number_end + 5);
    findings += Shown("VOK.SET:" + out.substr(at + head.size(), number_end - at - head.size()) +
                      ": error: " + out.substr(message_start, at - message_start) + ": \"" +
                      out.substr(number_end + 5, shown_end - number_end - 5) + "\"") +
                "\n";
    // Goes on behind the quoted text, so that a startup line which itself contains the words of
    // `head` is not taken for another report.
    at = shown_end;
  }
  return findings;
}

// Drops notes and warnings and keeps the error lines with their line feeds, in their order, ready
// to compare with a whole expected text. `out` must end in a line feed, as check's output does.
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

// Warnings are left out of the comparison because setup gives none: check may say more than setup
// about a line, but its errors must be the same ones, with the same numbers, text and order.
TEST(BoardCheckTest, ReportsExactlyTheLinesThatSetupReports) {
  // The fixed seed makes a failure repeatable; the round's number in the trace and the startup
  // text in the message tell which input it was.
  testing_support::RandomStartup random(88);
  int with_errors = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const std::string text = random.File(30);
    // The board holds nothing but the startup file. Missing data files give notes, not errors, so
    // an exit code of 1 can come from the startup lines alone.
    MemFileSystem fs;
    fs.Put("VOK.SET", text);
    const Outcome check = RunConfig(fs, {"check"});
    const std::string expected = SetupReportsAsFindings(text);
    EXPECT_EQ(ErrorLines(check.out), expected) << text;
    EXPECT_EQ(check.code, expected.empty() ? 0 : 1);
    with_errors += !expected.empty();
    ExpectNothingWritten(fs);
  }
  // Without this the test would also pass if the generator made nothing but clean files, where
  // both sides are empty.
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

// The mistakes that setup takes in silence: each startup text and the lines
// check says of it (the notes about the missing board files left out), under
// the name the startup file has; warnings alone leave the exit code 0.
TEST(BoardCheckTest, WarningsTable) {
  // "node 5" and 249 blanks make 255 characters, so "net 7" starts at column 256 and becomes a
  // line of its own for setup.
  const std::string long_line = "node 5" + std::string(249, ' ') + "net 7\n";
  // Values over 65535 are expected as they look after wrapping at 65536: 115200 - 65536 = 49664
  // for max-baud, 65546 - 65536 = 10 for a minute, and 65536 itself gives 0. The line of 600
  // blanks is read in pieces of 255, 255 and 90, three lines for one, which puts setup's numbers
  // ahead by 2.
  const struct {
    // A std::string rather than a literal, because two rows hold NUL bytes; those rows give their
    // length (16 and 20) so that the bytes behind the first NUL are kept.
    std::string text;
    std::string said;
    // Rows leave this out to get the usual name. The first row sets it in lower case, and its
    // findings must then carry that spelling, as the directory has it.
    std::string name = "VOK.SET";
  } cases[] = {
      {"max-baud 115200\nmax-baud 2400 ; fine\n",
       "vok.set:1: warning: 115200 is over 65535; vok-setup stores 49664\n"
       "vok.set:2: warning: max-baud is given again; this line overrides line 1\n",
       "vok.set"},
      {"node five\nnode 12x 7\n",
       "VOK.SET:1: warning: \"five\" is no number; vok-setup stores 0\n"
       "VOK.SET:2: warning: node is given again; this line overrides line 1\n"
       "VOK.SET:2: warning: \"12x\" is read as 12\n"
       "VOK.SET:2: warning: words after the value are ignored: \"7\"\n"},
      {"zone yes\nnet off\n", "VOK.SET:1: warning: \"yes\" gives 0 for zone, not 1\n"},
      {"file-prefix ab cd\n", "VOK.SET:1: warning: words after the value are ignored: \"cd\"\n"},
      {"topic technical Technical talk about computers\n",
       "VOK.SET:1: warning: topic name \"technical\" is cut to \"technica\"\n"
       "VOK.SET:1: warning: topic description is cut to its first 24 characters: "
       "\"Technical talk about com\"\n"},
      {"event 9:15 65536 b\n",
       "VOK.SET:1: warning: event number 65536 is over 65535; vok-setup stores 0\n"},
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
      // 255 characters and the line end: setup reads the line end as a line
      // of its own, and counts it; 254 are one line.
      {"node 5" + std::string(249, ' ') + "\r\nnet 7\n",
       "VOK.SET:1: warning: the line has 255 characters or more: vok-setup counts column 256 on, "
       "which it skips, as a line of its own, so its line numbers after it run ahead of an "
       "editor's\n"},
      {"node 5" + std::string(248, ' ') + "\nnet 7\n", ""},
      // However long, one finding for the line, at its last piece.
      {std::string(600, ' ') + "\nnode 5\n",
       "VOK.SET:1: warning: the line has 510 characters or more: vok-setup reads it as 3 lines of "
       "up to 255 characters, each a line of its own, so its line numbers after it run ahead of "
       "an editor's by 2\n"},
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
      {"messages 5\n",
       "VOK.SET:1: error: Not a command: \"messages 5\"\n"
       "VOK.SET:1: warning: did you mean message-total or message-size?\n"},
      {"max-baud-rate 2400\n",
       "VOK.SET:1: error: Not a command: \"max-baud-rate 2400\"\n"
       "VOK.SET:1: warning: did you mean max-baud?\n"},
      {"msg-total 5\n",
       "VOK.SET:1: error: Not a command: \"msg-total 5\"\n"
       "VOK.SET:1: warning: did you mean message-total?\n"},
      {"node=5\n",
       "VOK.SET:1: error: Incomplete command: \"node=5\"\n"
       "VOK.SET:1: warning: write node 5: '=' is no separator\n"},
      {"node = 5\n",
       "VOK.SET:1: warning: write node 5: '=' is no separator\n"
       "VOK.SET:1: warning: words after the value are ignored: \"5\"\n"},
      {"\x1b[2J 1\n", "VOK.SET:1: error: Not a command: \"\\x1b[2J 1\"\n"},
      {"event 65536 1 A\nevent 1:65546 1 B\n",
       "VOK.SET:1: warning: hour 65536 is over 65535; vok-setup reads it as 0\n"
       "VOK.SET:2: warning: minute 65546 is over 65535; vok-setup reads it as 10\n"},
      {"event 2:30 1,000 A\n",
       "VOK.SET:1: error: Event types must be A - X: \"event 2:30 1,000 A\"\n"
       "VOK.SET:1: warning: 1,000 is read as 1 and a type 0: a comma separates words; write "
       "1000\n"},
      {"event 4 3 B nothing\nevent 4 3 B o\n",
       "VOK.SET:1: warning: the 'o' in \"nothing\" sets the event's o option: vok-setup takes an "
       "'o' anywhere after the type; write o alone for it\n"},
      {"modem-string ATZ  \nmodem-string ATZ  ; comment\n",
       "VOK.SET:1: warning: modem-string ends in blanks, which vok-setup keeps: \"ATZ  \"\n"
       "VOK.SET:2: warning: modem-string is given again; this line overrides line 1\n"},
      {std::string("\xFF\xFEn\0o\0d\0e\0 \0"
                   "5\0\n\0",
                   16),
       "VOK.SET:1: error: Incomplete command: \"\\xff\\xfen\"\n"
       "VOK.SET: warning: UTF-16 text, with a NUL byte beside every character: vok-setup reads "
       "the first line only to its first NUL and every other line as empty; save VOK.SET as "
       "plain ASCII text\n"},
      {std::string("node 5\0net 7\nzone 2\n", 20),
       "VOK.SET:1: warning: a NUL byte ends the line for vok-setup, which ignores what follows "
       "it on the line; remove the NUL bytes\n"},
      {"zone 2\nnode 5\rnet 7\r",
       "VOK.SET:2: warning: \"5net\" is read as 5\n"
       "VOK.SET:2: warning: words after the value are ignored: \"7\"\n"
       "VOK.SET:2: warning: a CR without LF ends a line here, and vok-setup, which drops CR, "
       "reads on into the next line (a file with CR line ends reads as one line); save VOK.SET "
       "with LF or CR LF line ends\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MemFileSystem fs;
    fs.Put(c.name, c.text);
    const Outcome check = RunConfig(fs, {"check"});
    std::string said;
    for (std::size_t at = 0; at < check.out.size();) {
      const std::size_t end = check.out.find('\n', at) + 1;
      const std::string line = check.out.substr(at, end - at);
      // Keeps the findings about the startup file by the prefix of their line, which is what
      // leaves out the notes about the board files that this file system lacks.
      if (line.starts_with(c.name)) said += line;
      at = end;
    }
    EXPECT_EQ(said, c.said);
    // Rows that expect an error are judged by their text alone; for the others the exit code shows
    // that no warning counts as a failure.
    if (c.said.find(": error: ") == std::string::npos) {
      EXPECT_EQ(check.code, 0);
    }
  }
}

// A board that setup made, then changed one way or another.
TEST(BoardCheckTest, TheBoardsFilesAgainstTheRecord) {
  // All else stays at the defaults, and the expected sizes follow from them: 50 messages at 120
  // bytes make an index of 6000, 50 at 2048 make a data file of 102400, and 100 callers at 140
  // make a caller file of 14000.
  const std::string startup = "node 5\n";
  // The order of the lines is part of what is compared, so a row also fixes in which order check
  // goes through the files. A row shows its change against a whole, fitting board, and anything
  // the change should not cause must be absent from `out`.
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing: whatever a change needs, such
    // as a console for another run of setup, it makes itself.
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
         // The file is copied under the new name before the old entry goes. The findings and the
         // advice must then name zibba.clr, and the added byte makes it 14001, one more than the
         // record asks for.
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
      {"no data file, and a startup file that asks for another message base",
       [](MemFileSystem& fs) {
         // The new startup file asks for 40 * 120 = 4800 bytes of index while 6000 are there. The
         // file still fits ZIBBA.SYS, so the advice is to go back to the old settings;
         // message-size is named too, though the data file that it would size is gone.
         fs.entries.erase("ZIBBA.DAT");
         fs.Put("VOK.SET", "node 5\nmessage-total 40\nmessage-size 512\n");
       },
       1,
       "ZIBBA.SYS: warning: message-total: 50 -> 40; run vok-setup\n"
       "ZIBBA.SYS: warning: message-size: 2048 -> 512; run vok-setup\n"
       "ZIBBA.IDX: error: 6000 bytes; it fits ZIBBA.SYS, but the record vok-setup will store asks "
       "for 4800; set message-total 50 and message-size 2048 in VOK.SET, as ZIBBA.SYS has them; "
       "or, to start an empty message base, move ZIBBA.IDX away: the board loses its messages\n"
       "ZIBBA.DAT: error: missing; vok-setup makes it only together with ZIBBA.IDX; to start an "
       "empty message base, move ZIBBA.IDX away: the board loses its messages\n"},
      {"no caller file", [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.CLR"); }, 0,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"},
      {"a conversion that was killed", [](MemFileSystem& fs) { fs.Put("idxconv.jnl", "IDXJ"); }, 0,
       "idxconv.jnl: warning: an interrupted conversion; run vok-idxconv to finish it\n"},
      {"a vok-setup run killed while making the message base",
       [](MemFileSystem& fs) {
         // The note makes the difference: a cut index without it would be an error of size. With
         // it, the next run of setup makes both files again, so check speaks of them as missing
         // and passes the board.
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
         // The same rule for the caller file: its 1000 bytes are not measured against 14000,
         // because the note says that the file was never finished.
         fs.Put("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
         fs.entries["ZIBBA.CLR"].data.resize(1000);
       },
       0,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "SETUP.NEW: note: a vok-setup run left ZIBBA.CLR unfinished; the next run makes it anew\n"},
      {"a torn note and a new system file of a killed run",
       [](MemFileSystem& fs) {
         // The note breaks off before it names a file, so no data file counts as unfinished, and
         // what remains to say is that setup removes the note.
         fs.Put("SETUP.NEW", "setup is mak");
         fs.Put("ZIBBASYS.NEW", "");
       },
       0,
       "SETUP.NEW: note: left by a vok-setup run that was stopped; vok-setup will remove it\n"
       "ZIBBASYS.NEW: note: left by a vok-setup run that was stopped before ZIBBA.SYS was whole; "
       "vok-setup will remove it\n"},
      {"an index with 2a records",
       [](MemFileSystem& fs) {
         // Marks the first and the eighth record, once at byte 112 and once at byte 113 of the
         // record's 120. Either byte alone must be enough for a record to count as 2a layout.
         fs.entries["ZIBBA.IDX"].data[112] = 1;
         fs.entries["ZIBBA.IDX"].data[120 * 7 + 113] = 1;
       },
       0, "ZIBBA.IDX: warning: 2 records are still in the 2a layout; run vok-idxconv\n"},
      {"an index with a 2a record and a trailing piece that would look like one",
       [](MemFileSystem& fs) {
         // The 119 added bytes are one short of a record, and 0xFF in them would look like the old
         // layout if they were read as one. The size error must give 6119 bytes, and the count
         // must stay at 1.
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
      {"settings changed, their lines in the record's order",
       [](MemFileSystem& fs) { fs.Put("VOK.SET", "node 6\ncallers 100\nzone 2\n"); }, 0,
       "ZIBBA.SYS: warning: zone: 0 -> 2; run vok-setup\n"
       "ZIBBA.SYS: warning: node: 5 -> 6; run vok-setup\n"},
      {"the same modem string with other bytes behind its end",
       [](MemFileSystem& fs) {
         // Setup applies both modem-string lines to one record, the short text over the long one.
         // The stored bytes then begin "AT" and a NUL, followed by what is left of "ATDT 5551234",
         // its NUL and the last 0 of the default string.
         StringConsole console;
         fs.Put("VOK.SET", "node 5\nmodem-string ATDT 5551234\nmodem-string AT\n");
         setup::Run(fs, console);
         // Now the short text goes straight over the default "ATX1E0V0M0S0=0" and leaves
         // "1E0V0M0S0=0" behind its NUL. Both texts read "AT", so a comparison of strings would
         // see nothing; the record still differs, and setup would rewrite it.
         fs.Put("VOK.SET", "node 5\nmodem-string AT\n");
       },
       0,
       "ZIBBA.SYS: warning: modem-string: \"AT\" -> \"AT\", the same text with other bytes behind "
       "its end: \"T 5551234\\x000\" -> \"1E0V0M0S0=0\"; run vok-setup\n"},
      {"control bytes in a stored text",
       [](MemFileSystem& fs) {
         // Bytes 542 and 543 are the first two of the stored modem string, the "AT" of the
         // default. They must come out escaped: the raw line feed would split the finding into two
         // lines.
         fs.entries["ZIBBA.SYS"].data[542] = 0x1B;
         fs.entries["ZIBBA.SYS"].data[543] = '\n';
       },
       0,
       "ZIBBA.SYS: warning: modem-string: \"\\x1b\\x0aX1E0V0M0S0=0\" -> \"ATX1E0V0M0S0=0\"; run "
       "vok-setup\n"},
      {"a caller file of one byte", [](MemFileSystem& fs) { fs.Put("ZIBBA.CLR", "\x01"); }, 1,
       "ZIBBA.CLR: error: 1 byte; the record vok-setup will store asks for 14000; to start an "
       "empty caller file, move ZIBBA.CLR away: the board loses its callers\n"},
      // What a full disk leaves of a caller file that setup began: no advice
      // to set callers 0.
      {"an empty caller file", [](MemFileSystem& fs) { fs.Put("ZIBBA.CLR", ""); }, 1,
       "ZIBBA.CLR: error: 0 bytes; the record vok-setup will store asks for 14000; to start an "
       "empty caller file, move ZIBBA.CLR away: the board loses its callers\n"},
      {"an empty index and message data file",
       [](MemFileSystem& fs) {
         // Zero bytes would fit a message-total of 0, but the expected advice does not propose
         // that; it offers only to move both files away.
         fs.Put("ZIBBA.IDX", "");
         fs.Put("ZIBBA.DAT", "");
       },
       1,
       "ZIBBA.IDX: error: 0 bytes; the record vok-setup will store asks for 6000; to start an "
       "empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their messages\n"
       "ZIBBA.DAT: error: 0 bytes; the record vok-setup will store asks for 102400; to start an "
       "empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their messages\n"},
      {"message-total and message-size both changed",
       [](MemFileSystem& fs) {
         // Both files are measured with the new values: 60 * 120 = 7200 for the index and 60 *
         // 1024 = 61440 for the data file. Since both still fit ZIBBA.SYS, the advice names both
         // of its old settings.
         fs.Put("VOK.SET", "node 5\nmessage-total 60\nmessage-size 1024\n");
       },
       1,
       "ZIBBA.SYS: warning: message-total: 50 -> 60; run vok-setup\n"
       "ZIBBA.SYS: warning: message-size: 2048 -> 1024; run vok-setup\n"
       "ZIBBA.IDX: error: 6000 bytes; it fits ZIBBA.SYS, but the record vok-setup will store asks "
       "for 7200; set message-total 50 and message-size 2048 in VOK.SET, as ZIBBA.SYS has them; "
       "or, to start an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses "
       "their messages\n"
       "ZIBBA.DAT: error: 102400 bytes; it fits ZIBBA.SYS, but the record vok-setup will store "
       "asks for 61440; set message-total 50 and message-size 2048 in VOK.SET, as ZIBBA.SYS has "
       "them; or, to start an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board "
       "loses their messages\n"},
      {"ZIBBA.SYS already has the new sizes",
       [](MemFileSystem& fs) {
         // Setup rewrites ZIBBA.SYS and leaves the existing data files at their old sizes, so
         // ZIBBA.SYS no longer tells the old settings. The advice has to be worked out from the
         // files: 6000 / 120 = 50 messages and 14000 / 140 = 100 callers.
         StringConsole console;
         fs.Put("VOK.SET", "node 5\nmessage-total 60\ncallers 7\n");
         setup::Run(fs, console);
       },
       1,
       "ZIBBA.IDX: error: 6000 bytes; the record vok-setup will store asks for 7200; set "
       "message-total 50 in VOK.SET, as the sizes of ZIBBA.IDX and ZIBBA.DAT give it; or, to "
       "start an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their "
       "messages\n"
       "ZIBBA.DAT: error: 102400 bytes; the record vok-setup will store asks for 122880; set "
       "message-total 50 in VOK.SET, as the sizes of ZIBBA.IDX and ZIBBA.DAT give it; or, to "
       "start an empty message base, move ZIBBA.IDX and ZIBBA.DAT away: the board loses their "
       "messages\n"
       "ZIBBA.CLR: error: 14000 bytes; the record vok-setup will store asks for 980; set callers "
       "100 in VOK.SET, as the size of ZIBBA.CLR gives it; or, to start an empty caller file, "
       "move ZIBBA.CLR away: the board loses its callers\n"},
      {"no ZIBBA.SYS, and an index that does not fit",
       [](MemFileSystem& fs) {
         // With neither ZIBBA.SYS nor the data file to compare, the index alone gives the old
         // message-total, 6000 / 120 = 50, and the advice names that one file as its source.
         fs.entries.erase("ZIBBA.SYS");
         fs.entries.erase("ZIBBA.DAT");
         fs.Put("VOK.SET", "node 5\nmessage-total 60\n");
       },
       1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.IDX: error: 6000 bytes; the record vok-setup will store asks for 7200; set "
       "message-total 50 in VOK.SET, as the size of ZIBBA.IDX gives it; or, to start an empty "
       "message base, move ZIBBA.IDX away: the board loses its messages\n"
       "ZIBBA.DAT: error: missing; vok-setup makes it only together with ZIBBA.IDX; to start an "
       "empty message base, move ZIBBA.IDX away: the board loses its messages\n"},
      {"a startup file that cannot be read",
       [](MemFileSystem& fs) {
         // A directory under this name cannot be read as text. The system file and the caller file
         // are removed as well, to show that nothing is said of them: with the startup file unread
         // there is no record to measure against.
         fs.entries["VOK.SET"].directory = true;
         fs.entries.erase("ZIBBA.SYS");
         fs.entries.erase("ZIBBA.CLR");
       },
       1, "VOK.SET: error: cannot be read to its end; vok-setup stops without writing anything\n"},
      {"a directory named ZIBBA.IDX, and no data file",
       [](MemFileSystem& fs) {
         // One finding is expected for two troubles: as long as the directory is in the way setup
         // makes no message base, so a line about the missing data file would add nothing.
         fs.entries["ZIBBA.IDX"].directory = true;
         fs.entries.erase("ZIBBA.DAT");
       },
       1,
       "ZIBBA.IDX: error: a directory, not a file: the board cannot use it as its message index, "
       "and vok-setup makes no message base while it is there; move it away\n"},
      {"an empty ZIBBA.SYS", [](MemFileSystem& fs) { fs.Put("ZIBBA.SYS", ""); }, 0,
       "ZIBBA.SYS: warning: 0 bytes, not a whole record of 920; run vok-setup\n"
       "ZIBBA.SYS: warning: vok-setup keeps the carried word at offset 20 as 0 from it, where a "
       "new ZIBBA.SYS gets 1; to start from a new one, remove ZIBBA.SYS before vok-setup runs\n"
       "ZIBBA.IDX: warning: 6000 bytes; ZIBBA.SYS asks for 0, the record vok-setup will store "
       "fits it: run vok-setup\n"
       "ZIBBA.DAT: warning: 102400 bytes; ZIBBA.SYS asks for 0, the record vok-setup will store "
       "fits it: run vok-setup\n"
       "ZIBBA.CLR: warning: 14000 bytes; ZIBBA.SYS asks for 0, the record vok-setup will store "
       "fits it: run vok-setup\n"},
      {"a ZIBBA.SYS that this user may not write",
       [](MemFileSystem& fs) { fs.entries["ZIBBA.SYS"].read_only = true; }, 1,
       "ZIBBA.SYS: error: this user may not write it: vok-setup stops at it (\" * Can't create "
       "it!\"); give the user write permission to ZIBBA.SYS\n"},
      {"no ZIBBA.SYS, in a directory that takes no new files",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.SYS");
         fs.directory_read_only = true;
       },
       1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBA.SYS: error: missing, and this user may not make files in the directory: vok-setup "
       "cannot make it (\" * Can't create it!\"); give the user write permission to the "
       "directory\n"},
      {"no index, and a directory named ZIBBA.DAT",
       [](MemFileSystem& fs) {
         // Without an index, setup makes both files, so what stands under the data file's name
         // matters. This row and the two that follow put a directory, a special file and a
         // read-only file there; the cause and the remedy differ, the outcome for ZIBBA.IDX is the
         // same.
         fs.entries.erase("ZIBBA.IDX");
         fs.entries["ZIBBA.DAT"].directory = true;
       },
       1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: error: a directory, not a file: vok-setup cannot make it anew (\"Creation "
       "error!\") and removes ZIBBA.IDX again; move it away\n"},
      {"no index, and a FIFO named ZIBBA.DAT",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.IDX");
         fs.entries["ZIBBA.DAT"].special = true;
       },
       1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: error: not a regular file (a FIFO, a device, a socket or a link to nothing): "
       "vok-setup cannot make it anew (\"Creation error!\") and removes ZIBBA.IDX again; move it "
       "away\n"},
      {"no index, and a ZIBBA.DAT that this user may not write",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.IDX");
         fs.entries["ZIBBA.DAT"].read_only = true;
       },
       1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: error: this user may not write it: vok-setup cannot make it anew (\"Creation "
       "error!\") and removes ZIBBA.IDX again; give the user write permission to ZIBBA.DAT\n"},
      {"no caller file, and a disk too full for it",
       [](MemFileSystem& fs) {
         // The disk has room for exactly the caller file. Setup first writes its note, "setup is
         // making ZIBBA.CLR" with the line end, which is 27 bytes, so 14027 are needed and 27 are
         // lacking.
         fs.entries.erase("ZIBBA.CLR");
         fs.free_space = 14000;
       },
       1,
       "ZIBBA.CLR: note: missing; vok-setup will make it (14000 bytes)\n"
       "ZIBBA.CLR: error: the disk has 14000 bytes free, and the files that vok-setup writes "
       "take 14027 up to this one (\"Disk full!\"); free 27 bytes more on the disk first\n"},
      {"a note of the message base beside an index's twin",
       [](MemFileSystem& fs) {
         // The note lets setup remove ZIBBA.IDX and make it again, but names are matched without
         // regard to case, so zibba.idx would then be taken for the index. That turns a twin,
         // otherwise a mere warning, into an error.
         fs.Put("SETUP.NEW", "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n");
         fs.entries["zibba.idx"] = fs.entries["ZIBBA.IDX"];
         fs.entries.erase("ZIBBA.DAT");
       },
       1,
       "ZIBBA.IDX: note: missing; vok-setup will make it (6000 bytes)\n"
       "ZIBBA.DAT: note: missing; vok-setup will make it (102400 bytes)\n"
       "SETUP.NEW: note: a vok-setup run left ZIBBA.IDX and ZIBBA.DAT unfinished; the next run "
       "makes them anew\n"
       "SETUP.NEW: error: vok-setup removes ZIBBA.IDX, then takes zibba.idx for it and leaves "
       "the message base unfinished; move zibba.idx away first\n"
       "zibba.idx: warning: differs from ZIBBA.IDX only in case; every program uses ZIBBA.IDX "
       "and leaves this one alone\n"},
      {"no ZIBBA.SYS, and a directory named ZIBBASYS.NEW",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.SYS");
         fs.entries["ZIBBASYS.NEW"].directory = true;
       },
       1,
       "ZIBBA.SYS: note: missing; vok-setup will make it\n"
       "ZIBBASYS.NEW: error: a directory, not a file: vok-setup makes a new ZIBBA.SYS under this "
       "name and cannot while it is there (\" * Can't create it!\"); move it away\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileSystem fs;
    fs.Put("VOK.SET", startup);
    StringConsole console;
    // The board must be whole before it is changed; with a failed setup the findings would be
    // about something else, so the case ends here.
    ASSERT_EQ(setup::Run(fs, console), 0);
    c.change(fs);
    // Setup's writes are in the log too and would count against check in ExpectNothingWritten.
    fs.log.clear();
    // Taken after setup and the change, so that the difference further down belongs to check
    // alone.
    const int listings = fs.listings;
    const Outcome check = RunConfig(fs, {"check"});
    EXPECT_EQ(check.out, c.out);
    EXPECT_EQ(check.code, c.code);
    ExpectNothingWritten(fs);
    // Every name of the check was found in one listing of the directory.
    EXPECT_EQ(fs.listings, listings + 1);
  }
}

// A finding's code is part of check's interface (its JSON, the editor, the
// page): each kind of finding on a board that setup made, then changed, by
// its file and code, in the order found. A code swapped fails here.
TEST(BoardCheckTest, EachKindOfFindingHasItsCode) {
  // The boards are read through the JSON output, where a finding carries its code; its wording is
  // left to the table above, so a message can be reworded without touching these rows.
  const struct {
    const char* name;
    void (*change)(MemFileSystem& fs);
    std::vector<std::string> found;  // "FILE code"
  } cases[] = {
      {"no index",
       [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.IDX"); },
       {"ZIBBA.IDX data-file-missing", "ZIBBA.DAT data-file-made-anew"}},
      {"no index, messages in the data file",
       [](MemFileSystem& fs) {
         // One byte that is not Ctrl-Z makes the difference from the row before: the file now
         // counts as holding messages, and making it anew would lose them.
         fs.entries.erase("ZIBBA.IDX");
         fs.entries["ZIBBA.DAT"].data[0] = 'm';
       },
       {"ZIBBA.IDX data-file-missing", "ZIBBA.DAT messages-would-be-lost"}},
      {"no data file",
       [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.DAT"); },
       {"ZIBBA.DAT data-file-needs-index"}},
      {"a short caller file",
       [](MemFileSystem& fs) { fs.entries["ZIBBA.CLR"].data.resize(10); },
       {"ZIBBA.CLR data-file-size"}},
      {"a 2a index record",
       [](MemFileSystem& fs) {
         // Fills bytes 108 to 113 of the first record, so that bytes 112 and 113, here 5 and 1,
         // are both other than 0.
         const unsigned char old[6] = {88, 1, 25, 14, 5, 1};
         std::copy(old, old + 6, fs.entries["ZIBBA.IDX"].data.begin() + 108);
       },
       {"ZIBBA.IDX index-not-converted"}},
      {"no system file",
       [](MemFileSystem& fs) { fs.entries.erase("ZIBBA.SYS"); },
       {"ZIBBA.SYS system-file-missing"}},
      {"a short system file",
       [](MemFileSystem& fs) { fs.entries["ZIBBA.SYS"].data.resize(900); },
       {"ZIBBA.SYS system-file-short"}},
      {"another setting",
       [](MemFileSystem& fs) { fs.Put("VOK.SET", "node 6\n"); },
       {"ZIBBA.SYS system-file-differs"}},
      {"a read-only system file",
       [](MemFileSystem& fs) { fs.entries["ZIBBA.SYS"].read_only = true; },
       {"ZIBBA.SYS not-writable"}},
      {"a directory for the caller file",
       [](MemFileSystem& fs) {
         // The entry is reset first, which drops the data that setup wrote, and then becomes a
         // directory.
         fs.entries["ZIBBA.CLR"] = {};
         fs.entries["ZIBBA.CLR"].directory = true;
       },
       {"ZIBBA.CLR not-a-file"}},
      {"a twin", [](MemFileSystem& fs) { fs.Put("zibba.clr", "twin"); }, {"zibba.clr case-twin"}},
      {"a ZIBBASYS.NEW in the way",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.SYS");
         fs.entries["ZIBBASYS.NEW"].directory = true;
       },
       {"ZIBBA.SYS system-file-missing", "ZIBBASYS.NEW in-the-way"}},
      {"a ZIBBASYS.NEW left alone",
       [](MemFileSystem& fs) { fs.Put("ZIBBASYS.NEW", std::string(1000, 'x')); },
       {"ZIBBASYS.NEW left-alone"}},
      {"a note of a stopped run",
       [](MemFileSystem& fs) { fs.Put("SETUP.NEW", ""); },
       {"SETUP.NEW leftover-of-stopped-run"}},
      {"a journal without its index",
       [](MemFileSystem& fs) {
         // With index and data file both gone, setup makes the pair, so both are plainly missing
         // rather than one needing the other. The journal is then left with no index that it could
         // belong to.
         fs.entries.erase("ZIBBA.IDX");
         fs.entries.erase("ZIBBA.DAT");
         fs.Put("IDXCONV.JNL", "j");
       },
       {"ZIBBA.IDX data-file-missing", "ZIBBA.DAT data-file-missing",
        "IDXCONV.JNL journal-without-index"}},
      {"a locked leftover",
       [](MemFileSystem& fs) {
         // The file has to be there before it can be locked. Two findings are expected: that setup
         // wants to remove the note, and that it will not be able to.
         fs.Put("SETUP.NEW", "");
         fs.entries["SETUP.NEW"].locked = true;
       },
       {"SETUP.NEW leftover-of-stopped-run", "SETUP.NEW cannot-remove"}},
      {"an unknown keyword",
       [](MemFileSystem& fs) { fs.Put("VOK.SET", "node 5\nnodes 3\n"); },
       {"VOK.SET not-a-command", "VOK.SET unknown-keyword"}},
      {"a command without its words",
       [](MemFileSystem& fs) { fs.Put("VOK.SET", "node 5\n=\n"); },
       {"VOK.SET incomplete-command"}},
      {"a full disk",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.CLR");
         fs.free_space = 100;
       },
       {"ZIBBA.CLR data-file-missing", "ZIBBA.CLR disk-full"}},
      {"a file-size limit",
       [](MemFileSystem& fs) {
         // The limit lies below the 14000 bytes of the caller file but above the 920 of the system
         // file, so the caller file is the one that runs into it.
         fs.entries.erase("ZIBBA.CLR");
         fs.file_size_limit = 10000;
       },
       {"ZIBBA.CLR data-file-missing", "ZIBBA.CLR file-size-limit"}},
      {"no inodes",
       [](MemFileSystem& fs) {
         // One free entry is not enough, because setup writes its note in SETUP.NEW as a file of
         // its own beside the new caller file.
         fs.entries.erase("ZIBBA.CLR");
         fs.free_entries = 1;
       },
       {"ZIBBA.CLR data-file-missing", "ZIBBA.CLR no-free-entries"}},
      {"a directory that takes no new files",
       [](MemFileSystem& fs) {
         fs.entries.erase("ZIBBA.CLR");
         fs.directory_read_only = true;
       },
       {"ZIBBA.CLR data-file-missing", "ZIBBA.CLR directory-not-writable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemFileSystem fs;
    fs.Put("VOK.SET", "node 5\n");
    StringConsole console;
    ASSERT_EQ(setup::Run(fs, console), 0);
    c.change(fs);
    const Outcome json = RunConfig(fs, {"check", "--format=json"});
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // the next line reports together with the output.
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    std::vector<std::string> found;
    for (const nlohmann::json& finding : document["findings"]) {
      found.push_back(finding["file"].get<std::string>() + " " +
                      finding["code"].get<std::string>());
    }
    EXPECT_EQ(found, c.found) << json.out;
  }
}

// A dry run of setup on the board changes none of its files, and prints
// what the run that follows prints, ending with its exit code.
void ExpectDryRunForetellsTheRun(MemFileSystem& fs) {
  // A copy by value, since the dry run gets `fs` itself and has to be compared with the state
  // before it.
  const std::map<std::string, testing_support::MemEntry> files = fs.entries;
  // The real run works on its own copy, so `fs` is still the untouched board when this returns and
  // the caller can go on to check it.
  MemFileSystem real = fs;
  StringConsole dry_out, dry_err;
  TestInterrupts none;
  const int dry_code = setup::DryRun({fs, dry_out, dry_err, none}).ExitCode();
  // Equal counts, together with finding each old name below, also rule out an added or renamed
  // entry. The ASSERT ends this helper only, not the test that called it.
  ASSERT_EQ(fs.entries.size(), files.size());
  for (const auto& [name, entry] : files) {
    const testing_support::MemEntry& now = fs.entries.at(name);
    EXPECT_TRUE(now.data == entry.data && now.directory == entry.directory &&
                now.read_only == entry.read_only && now.special == entry.special)
        << name;
  }
  StringConsole real_out;
  // The run's console is compared whole, so the dry run must foretell the order of the steps and
  // the failures too, not just the exit code.
  EXPECT_EQ(setup::Run(real, real_out), dry_code) << dry_out.text << real_out.text;
  EXPECT_EQ(dry_out.text, real_out.text) << dry_err.text;
}

// The JSON of check holds the findings that its text shows, line for line,
// and its exit code. Where VOK_JSON_DOCUMENTS names a directory (the
// schema's test in tests/editor asks so), the document goes there too.
void ExpectRecordsAsTheText(const Outcome& json, const Outcome& text, int board) {
  // Rebuilds the text output from the JSON fields. Nothing may be missing, added or in another
  // order, and the messages must be the same in both forms.
  EXPECT_EQ(json.code, text.code);
  const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.out;
  std::string lines;
  for (const nlohmann::json& finding : document["findings"]) {
    lines += finding["file"].get<std::string>() + ":";
    if (finding["line"].get<unsigned>() != 0)
      lines += std::to_string(finding["line"].get<unsigned>()) + ":";
    lines += " " + finding["severity"].get<std::string>() + ": " +
             finding["message"].get<std::string>() + "\n";
  }
  EXPECT_EQ(lines, text.out);
  EXPECT_EQ(document["exit_code"], text.code);
  // getenv gives null when the variable is not set, and then nothing is written. The board's
  // number goes into the file name, so the rounds do not overwrite one another's documents.
  if (const char* keep = std::getenv("VOK_JSON_DOCUMENTS")) {
    std::ofstream(std::string(keep) + "/promise-" + std::to_string(board) + ".json") << json.out;
  }
}

// The promise of check: when it passes a board, setup runs through without
// a failure, and leaves a board that check passes too. Random edits of
// boards that setup made: the sizes up and down, texts changed, files
// removed or cut, the system file gone; entries of another kind in the way,
// files and a directory that the user may not write, a disk that fills,
// twins beside a note of an unfinished step; twins of the note, the journal
// and the new system file, a journal or a note that is a directory, a
// file-size limit, a disk with few entries (inodes) left, what a killed run
// left made immutable, a board file that is a link to another disk, and
// free space drawn within a few bytes of what the run takes.
TEST(BoardCheckTest, WhenCheckPassesSetupLeavesABoardThatPasses) {
  // The generator's numbers are fixed by the C++ standard, and the draws below use % rather than a
  // distribution, whose results may differ between libraries. A seed thus gives the same boards
  // everywhere; a draw added in the middle changes all the boards after it.
  std::mt19937 random(2027);
  // Picks one of the listed values; the list must not be empty, as its size is the divisor.
  const auto pick = [&random](std::initializer_list<unsigned> values) {
    return *(values.begin() + random() % values.size());
  };
  const auto startup = [&] {
    // A setting that is left out falls back to its default, and the listed values include 0, which
    // makes empty files, and the defaults themselves, so that an edited startup file sometimes
    // still fits the old files.
    std::string text = "node " + std::to_string(random() % 9) + "\n";
    if (random() % 2 != 0) text += "message-total " + std::to_string(pick({0, 1, 3, 50})) + "\n";
    if (random() % 2 != 0) text += "message-size " + std::to_string(pick({0, 100, 2048})) + "\n";
    if (random() % 2 != 0) text += "callers " + std::to_string(pick({0, 2, 100})) + "\n";
    if (random() % 3 == 0) text += "modem-string atz " + std::to_string(random() % 99) + "\n";
    if (random() % 3 == 0) text += "topic news News of the board\n";
    return text;
  };
  // These two count how many boards check passed, and on how many it failed with words that
  // foretell a failure of setup.
  int passed_before = 0;
  int foreseen = 0;
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    MemFileSystem fs;
    fs.Put("VOK.SET", startup());
    StringConsole made;
    ASSERT_EQ(setup::Run(fs, made), 0);
    // Half of the boards get another startup file after setup has run, so the system file and the
    // data files may no longer match it.
    if (random() % 2 != 0) fs.Put("VOK.SET", startup());
    for (const char* name : {"ZIBBA.IDX", "ZIBBA.DAT", "ZIBBA.CLR", "ZIBBA.SYS"}) {
      // Values 5 to 13 leave the file alone, 9 of 14. All four stay as they were on about one
      // board in six, which keeps enough boards that check can pass.
      const unsigned edit = random() % 14;
      if (edit == 0) fs.entries.erase(name);
      // The entry is looked up first because [] on a map would add it; the two edits that follow
      // without such a look mean to have an entry there in any case.
      if (edit == 1 && fs.entries.count(name) != 0) {
        std::vector<unsigned char>& data = fs.entries[name].data;
        data.resize(data.size() / 2);
      }
      if (edit == 2) fs.entries[name].directory = true;
      if (edit == 3) fs.entries[name].special = true;
      if (edit == 4 && fs.entries.count(name) != 0) fs.entries[name].read_only = true;
    }
    // Values 6 to 11 do nothing, so half of the boards get no trouble from this switch. It is
    // drawn apart from the edits above and from the switch below, and the three can meet on one
    // board.
    switch (random() % 12) {
      case 0:
        fs.directory_read_only = true;
        break;
      case 1:
        fs.free_space = random() % 200000;
        break;
      case 2:
        fs.Put("SETUP.NEW", "setup is making ZIBBA.IDX and ZIBBA.DAT\r\n");
        // Sized as an index of 3 or 50 messages, values that the startup text can ask for, so the
        // twin that setup would take for the index may even fit.
        fs.Put("zibba.idx", std::vector<unsigned char>(120 * pick({3, 50}), 0));
        break;
      case 3:
        fs.Put("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
        fs.Put("zibba.clr", std::vector<unsigned char>(140 * pick({2, 100}), 0));
        break;
      case 4:
        fs.entries["ZIBBASYS.NEW"].directory = true;
        break;
      case 5:
        fs.Put("ZIBBASYS.NEW", "");
        break;
      default:
        break;
    }
    switch (random() % 40) {
      case 0:
        fs.Put("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
        fs.Put("setup.new", "x");
        break;
      case 1:
        fs.Put("IDXCONV.JNL", std::vector<unsigned char>(48, 1));
        fs.Put("idxconv.jnl", std::vector<unsigned char>(48, 2));
        break;
      case 2:
        fs.entries["IDXCONV.JNL"].directory = true;
        break;
      case 3:
        // 920 bytes are a whole record and 921 are one too many, which sets apart a file that
        // setup may have left from one that it cannot have.
        fs.Put("ZIBBASYS.NEW", std::vector<unsigned char>(pick({920, 921}), 0));
        fs.Put("zibbasys.new", "");
        break;
      case 4:
        fs.entries["SETUP.NEW"].directory = true;
        break;
      case 5:
        // Some limits lie exactly on a size that setup writes: 920 for the system file, 6000 for
        // the default index, 14000 for the default caller file. A comparison that is off by one
        // would show there.
        fs.file_size_limit = pick({500, 920, 6000, 14000, 50000});
        break;
      case 6:
        // The note tells setup to make the caller file again, which means removing the short one
        // first, and the lock forbids that.
        fs.Put("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
        fs.Put("ZIBBA.CLR", std::vector<unsigned char>(140, 0));
        fs.entries["ZIBBA.CLR"].locked = true;
        break;
      case 7:
        fs.Put("ZIBBASYS.NEW", "");
        fs.entries["ZIBBASYS.NEW"].locked = true;
        break;
      case 8:
        fs.free_entries = pick({0, 1, 2, 3, 4});
        break;
      case 9:
      case 10:
      case 11:
      case 12:
      case 13:
      case 14:
      case 15: {
        // A board file that is a link to a file on another disk, which
        // fills before the directory's does, or not at all; where it is the
        // message data without its index, setup writes it anew through the
        // link.
        fs.other_disks.push_back(
            random() % 3 == 0 ? std::nullopt : std::optional<std::uint64_t>(random() % 120000));
        const char* const names[] = {"ZIBBA.DAT", "ZIBBA.IDX", "ZIBBA.CLR", "ZIBBA.SYS"};
        const char* name = names[random() % 4];
        // Half of these boards are steered to the data file without its index; left to the draw
        // alone, that pair would be rare.
        if (random() % 2 == 0) {
          name = "ZIBBA.DAT";
          fs.entries.erase("ZIBBA.IDX");
        }
        const auto it = fs.entries.find(name);
        // Directories, special files and names that are gone stay as they are. The 0 is the place
        // in other_disks of the disk just added, the first one, since `fs` is new in each round.
        if (it != fs.entries.end() && !it->second.directory && !it->second.special) {
          it->second.disk = 0;
        }
        break;
      }
      default:
        break;
    }
    if (random() % 6 == 0) {
      // Free space within a few bytes of what the run takes (its note's
      // bytes among them), on either side: the window where a model of the
      // run's writes that is off by a little would say the wrong thing.
      MemFileSystem roomy = fs;
      // So much room that the copy's run cannot fill the disk; what is missing from it afterwards
      // is what the run takes.
      constexpr std::uint64_t kRoom = std::uint64_t{1} << 40;
      roomy.free_space = kRoom;
      StringConsole ignored;
      setup::Run(roomy, ignored);
      // The min covers a run that ends with more free space than it began with, for example after
      // removing files: the unsigned difference would otherwise wrap to a huge number instead of
      // giving 0.
      const std::uint64_t taken = kRoom - std::min(kRoom, *roomy.free_space);
      // `near` runs from taken to taken + 60 and 30 is taken off below, so the free space lies
      // within 30 bytes of `taken` on either side. The test for less than 30 keeps the unsigned
      // value from going below 0.
      const std::uint64_t near = taken + random() % 61;
      fs.free_space = near < 30 ? 0 : near - 30;
    }
    // Comes before the checks and leaves `fs` unchanged, so the checks below see the very board
    // whose run was foretold.
    ExpectDryRunForetellsTheRun(fs);
    const Outcome before = RunConfig(fs, {"check"});
    // The options stand before the command here and after it in other tests, so both orders are
    // used.
    ExpectRecordsAsTheText(RunConfig(fs, {"--format=json", "check"}), before, i);
    // Where setup's run fails, check fails: it reads setup's own dry run.
    {
      // The rule holds in one direction: a failing dry run must make check fail, but check may
      // also fail a board on which setup would exit with 0, such as one with a data file of the
      // wrong size.
      MemFileSystem dry = fs;
      StringConsole out, err;
      TestInterrupts none;
      if (setup::DryRun({dry, out, err, none}).ExitCode() != 0) {
        EXPECT_NE(before.code, 0) << before.out << out.text;
      }
    }
    if (before.code != 0) {
      // Counts the failures that name something setup could not do, in the words of the findings;
      // a change of those words has to be carried over here.
      foreseen += before.out.find("vok-setup cannot make") != std::string::npos ||
                  before.out.find("Disk full!") != std::string::npos ||
                  before.out.find("may not write") != std::string::npos;
      continue;
    }
    ++passed_before;
    StringConsole again;
    // This time setup works on `fs` itself, because the check that follows has to see the board
    // that it leaves.
    ASSERT_EQ(setup::Run(fs, again), 0) << before.out << again.text;
    // Nothing that setup reports as failed, even where it goes on.
    for (const char* failure : {"Creation error!", "Disk full!", "Can't", "removed again"}) {
      // An exit code of 0 is not enough, so the console text is searched for the words that setup
      // prints when a step has failed.
      EXPECT_EQ(again.text.find(failure), std::string::npos) << before.out << again.text;
    }
    const Outcome after = RunConfig(fs, {"check"});
    EXPECT_EQ(after.code, 0) << "before setup:\n" << before.out << "after:\n" << after.out;
  }
  // Both branches of the loop must have been taken often enough; if the random edits broke nearly
  // every board, or nearly none, the promise would hardly have been tested.
  EXPECT_GT(passed_before, 200);
  EXPECT_GT(foreseen, 100);
}

// A new board of one message of 100 bytes and one caller on a disk with a
// few bytes more or less than the run takes, its notes' bytes among them:
// check fails exactly where setup does.
TEST(BoardCheckTest, CheckAndSetupAgreeByteForByteOfFreeSpace) {
  int failed = 0;
  // The four files take 120 + 100 + 140 + 920 = 1280 bytes. The range starts 30 below that and
  // ends 50 above, which leaves room for the notes, and steps by single bytes.
  for (std::uint64_t free = 1250; free <= 1330; ++free) {
    SCOPED_TRACE(free);
    MemFileSystem fs;
    fs.Put("VOK.SET", "message-total 1\nmessage-size 100\ncallers 1\n");
    fs.free_space = free;
    const Outcome check = RunConfig(fs, {"check"});
    // Setup gets a copy of its own with the same free space that check saw.
    MemFileSystem real = fs;
    StringConsole out;
    const int setup_code = setup::Run(real, out);
    // Compares failure with failure in both directions: check may neither pass a disk that is too
    // small nor complain about one that is large enough.
    EXPECT_EQ(check.code != 0, setup_code != 0) << check.out << out.text;
    failed += setup_code != 0 ? 1 : 0;
  }
  // The range holds 81 values. Some must fail and some must pass, or the limit lies outside it and
  // the comparison above says nothing about the edge.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, 81);
}

// A board whose directory says that two of its names are one file: the
// entry `link` leads to `target` (a symbolic link, to a name there or not
// yet) or has its identity (a hard link).
class LinkedNamesDouble final : public common::DirectoryWrapper {
 public:
  // Keeps no copy of the directory, so `base` has to outlive the wrapper. Names are compared
  // exactly, case included.
  LinkedNamesDouble(common::Directory& base, std::string link, std::string target, bool symbolic)
      : DirectoryWrapper(base),
        link_(std::move(link)),
        target_(std::move(target)),
        symbolic_(symbolic) {}
  common::EntryFacts Inspect(std::string_view entry) override {
    if (entry != link_) return DirectoryWrapper::Inspect(entry);
    // The facts of the target are given for the link, so both names show the same identity. That
    // is all a hard link needs; a symbolic one is marked as such in addition.
    common::EntryFacts facts = DirectoryWrapper::Inspect(target_);
    if (symbolic_) {
      facts.symbolic_link = true;
      facts.linked_entry = target_;
      // A link to a name that does not exist is itself still an entry in the directory, so it must
      // not look absent; it counts as neither file nor directory.
      if (facts.kind == common::EntryKind::kAbsent) facts.kind = common::EntryKind::kOther;
    }
    return facts;
  }

 private:
  std::string link_, target_;
  bool symbolic_;
};

// The promise of check over random boards of which two names are one file:
// check fails with the code of it, and setup and its dry run change nothing,
// print the banner alone and exit 1.
TEST(BoardCheckTest, TwoNamesOfOneFileOnRandomBoards) {
  std::mt19937 random(43);
  // The names that may be linked with one another: the startup file, the board's own files and the
  // working files that a run may leave or make.
  const char* const names[] = {"VOK.SET",   "ZIBBA.SYS",    "ZIBBA.IDX",   "ZIBBA.DAT", "ZIBBA.CLR",
                               "SETUP.NEW", "ZIBBASYS.NEW", "IDXCONV.JNL", "VOKSET.NEW"};
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    MemFileSystem disk;
    disk.Put("VOK.SET", "node " + std::to_string(random() % 9) + "\n");
    StringConsole made;
    ASSERT_EQ(setup::Run(disk, made), 0);
    for (const char* name : {"ZIBBA.IDX", "ZIBBA.DAT", "ZIBBA.CLR", "ZIBBA.SYS"}) {
      if (random() % 4 == 0) disk.entries.erase(name);
    }
    if (random() % 4 == 0) disk.Put("SETUP.NEW", "setup is making ZIBBA.CLR\r\n");
    if (random() % 8 == 0) disk.free_space = random() % 20000;
    const std::string link = names[random() % std::size(names)];
    std::string target = names[random() % std::size(names)];
    // A name cannot be a link to itself, so an equal draw is replaced by a name in another case.
    // Such a target may be missing, which a symbolic link allows; for a hard link it is made
    // below.
    if (target == link) target = random() % 2 == 0 ? "zibba.sys" : "Setup.New";
    const bool symbolic = random() % 2 == 0;
    // The link's own entry is there; a hard link's target is too.
    if (disk.entries.count(link) == 0) disk.Put(link, "link");
    if (!symbolic && disk.entries.count(target) == 0) disk.Put(target, "target");
    LinkedNamesDouble linked(disk, link, target, symbolic);
    // Taken after the link and target entries were added, so that it is the state that check, dry
    // run and run must leave as it is.
    const auto entries = disk.entries;

    StringConsole check_out, check_err;
    TestInterrupts interrupts;
    // Called directly because RunConfig takes a MemFileSystem, while here the program has to see
    // the directory through the wrapper.
    const int check_code = vok_config::Run({linked, check_out, check_err, interrupts},
                                           {"check", "--format=json"}, Enter)
                               .ExitCode();
    EXPECT_EQ(check_code, 1);
    // The code is looked for with its quotes, as it stands in the JSON, so that the same words
    // inside a message do not count.
    EXPECT_NE(check_out.text.find("\"linked-names\""), std::string::npos) << check_out.text;

    StringConsole dry_out, dry_err;
    EXPECT_EQ(setup::DryRun({linked, dry_out, dry_err, interrupts}).ExitCode(), 1);
    StringConsole run_out;
    // Forgets the writes of the setup run that made the board, so that the log tells of the
    // refused run alone.
    disk.log.clear();
    EXPECT_EQ(setup::Run(linked, run_out), 1);
    const std::string banner = "Vok configuration, version 2b, 25 Jan 88\r\n";
    // The banner is the whole output of both: the run stops before its first step, and the dry run
    // must foretell just that.
    EXPECT_EQ(dry_out.text, banner);
    EXPECT_EQ(run_out.text, banner);
    EXPECT_EQ(dry_err.text, "");
    ExpectNothingWritten(disk);
    ASSERT_EQ(disk.entries.size(), entries.size());
    for (const auto& [name, entry] : entries) EXPECT_EQ(disk.entries.at(name).data, entry.data);
  }
}

TEST(BoardCheckTest, CommandLine) {
  // Standard output is compared by its beginning and the error text as a whole. A wrong command
  // line gives code 2 with nothing on standard output, which sets it apart from the 1 of a check
  // that found errors.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* out_start;
    const char* err;
    // The directory expected to have been entered; empty where the command line gives none or is
    // turned down before that.
    const char* entered;
  } cases[] = {
      {{},
       2,
       "",
       "vok-config: no command given\nusage: vok-config [-C DIR] check|dump|format|list|lsp\n",
       ""},
      {{"frob"},
       2,
       "",
       "vok-config: unknown command frob\nusage: vok-config [-C DIR] check|dump|format|list|lsp\n",
       ""},
      {{"-x", "check"},
       2,
       "",
       "vok-config: unknown option -x\nusage: vok-config [-C DIR] check|dump|format|list|lsp\n",
       ""},
      {{"check", "dump"},
       2,
       "",
       "vok-config: one command only: dump\nusage: vok-config [-C DIR] check|dump|format|list|lsp\n",
       ""},
      {{"-C"},
       2,
       "",
       "vok-config: option -C needs a directory\nusage: vok-config [-C DIR] check|dump|format|list|lsp\n",
       ""},
      {{"--help"}, 0, "usage: vok-config [-C DIR] check|dump|format|list|lsp\n\n", "", ""},
      {{"check", "--version"}, 0, "vok-config 1.0.0\n", "", ""},
      {{"-C", "board", "check"}, 0, "VOK.SET: warning", "", "board"},
      {{"check", "-Cboard"}, 0, "VOK.SET: warning", "", "board"},
      {{"--directory=board", "dump"}, 0, "; Startup file", "", "board"},
      {{"--directory", "missing", "dump"},
       2,
       "",
       "vok-config: cannot enter the directory missing: no such directory\n",
       "missing"},
      {{"--", "check"}, 0, "VOK.SET: warning", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    MemFileSystem fs;
    StringConsole console;
    // There is no startup file, so setup makes the board from the defaults. Its absence is also
    // what gives check the "VOK.SET: warning" that the rows look for.
    ASSERT_EQ(setup::Run(fs, console), 0);
    fs.entries.erase("ZIBBA.DAT");  // an error for check, if it gets that far
    // Has the full default size, 50 * 2048 = 102400 bytes, and holds nothing but Ctrl-Z (26), so
    // check finds no error in it and the rows that reach check expect 0.
    fs.Put("ZIBBA.DAT", std::vector<unsigned char>(102400, 26));
    // Otherwise a row that enters no directory would still see the one of the row before.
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
    // With 0 no signal is pending and the run gets the lock after its wait; with SIGINT it must
    // give up while waiting.
    for (const int signal : {0, SIGINT}) {
      SCOPED_TRACE(testing::Message() << command << " " << signal);
      MemFileSystem fs;
      StringConsole console;
      ASSERT_EQ(setup::Run(fs, console), 0);
      // From here on the log shows what the command itself does, so that an empty log proves that
      // nothing was read.
      fs.log.clear();
      // The first try finds the lock taken, which is enough to bring out the message about waiting
      // without a second run.
      fs.lock_busy_tries = 1;
      StringConsole out, err;
      TestInterrupts interrupts;
      // Set before the run starts, so the wait finds the signal there at once and the test needs
      // neither a thread nor a real signal. RunConfig cannot be used for this, as it makes its own
      // interrupt source.
      interrupts.signal = signal;
      const common::Outcome outcome = vok_config::Run({fs, out, err, interrupts}, {command}, Enter);
      const int code = outcome.ExitCode();
      // The message is expected with and without the signal, and on the error console, so that it
      // does not mix with the output of dump or check.
      EXPECT_EQ(err.text, "waiting for another run in this directory to finish\n");
      if (signal != 0) {
        EXPECT_TRUE(outcome.IsInterrupted());
        EXPECT_TRUE(fs.log.empty());
        EXPECT_EQ(out.text, "");
      } else {
        EXPECT_EQ(code, 0);
        // The lock is shared, not held alone, so that two readers need not wait for each other.
        EXPECT_EQ(fs.held_lock, common::LockMode::kShared);
      }
    }
  }
}

}  // namespace
}  // namespace vok_config
