/*
 * Checks the word helpers, the line reader and the reading of a whole startup file, mostly by
 * tables of input and expected result. The early tests call the helpers on a local buffer, while
 * the later ones pass a text through Read and compare the settings and console output that come
 * back. Expected reports are built from the message, the reader's line number and the line as
 * shown. The tests of a missing file and of a failing read set up the file system and console
 * themselves, because they also check the returned status.
 */
#include "setup/startup_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/fault_file_system.h"
#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/startup_text.h"
#include "tests/support/string_console.h"

namespace setup {
namespace {

using testing_support::Fault;
using testing_support::FaultFileSystem;
using testing_support::MemFileSystem;
using testing_support::Op;
using testing_support::StringConsole;

// The result points into the caller's own buffer, which the helpers change in place, so the string
// must outlive the pointer.
unsigned char* U(char* text) { return reinterpret_cast<unsigned char*>(text); }
// Copies up to the first NUL, so whatever a buffer holds after its text plays no part in a
// comparison.
std::string S(const unsigned char* text) { return reinterpret_cast<const char*>(text); }

using ReadResult = testing_support::StartupResult;
using testing_support::Report;

ReadResult Read(const std::string& text) { return testing_support::ReadStartupText(text); }

TEST(WordOperationsTest, Table) {
  struct Case {
    const char* text;
    std::size_t skip;  // SkipDelimiters from the start
    std::size_t next;  // NextWord from the start
    const char* word;  // CopyWord from the start
    std::uint16_t value;
  };
  // 70000 gives 4464 because only the low 16 bits are kept: 70000 - 65536 = 4464. A sign is not a
  // digit, so "-5" and "+5" give 0, and "0x3f8" stops at the x after its 0. From " \t,;x" NextWord
  // moves only 4, since it starts on no word and passes just the delimiters. Bytes with the high
  // bit set belong to words: two of them and a space make 3.
  const Case cases[] = {
      {"node 5", 0, 5, "node", 0},
      {" \t,;x", 4, 4, "", 0},
      {"12abc 7", 0, 6, "12abc", 12},
      {"65535", 0, 5, "65535", 65535},
      {"65536", 0, 5, "65536", 0},
      {"70000", 0, 5, "70000", 4464},
      {"-5", 0, 2, "-5", 0},
      {"+5", 0, 2, "+5", 0},
      {"0x3f8", 0, 5, "0x3f8", 0},
      {"a=b,c", 0, 4, "a=b", 0},
      {"\xE9\xA0 x", 0, 3, "\xE9\xA0", 0},
      {"", 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string buffer = c.text;
    unsigned char* start = U(buffer.data());
    EXPECT_EQ(static_cast<std::size_t>(SkipDelimiters(start) - start), c.skip);
    EXPECT_EQ(static_cast<std::size_t>(NextWord(start) - start), c.next);
    unsigned char word[kLineSize];
    CopyWord(word, start);
    EXPECT_EQ(S(word), c.word);
    EXPECT_EQ(DecimalValue(start), c.value);
  }
  // The counter is an int so that it can reach 256 and end the loop; an unsigned char would wrap
  // to 0 after 255.
  for (int c = 0; c < 256; ++c) {
    const bool delimiter = c == '\t' || c == ' ' || c == ',' || c == ';';
    EXPECT_EQ(IsDelimiter(static_cast<unsigned char>(c)), delimiter) << c;
  }
}

TEST(WordOperationsTest, CaseChangesTouchOnlyAsciiLetters) {
  // The characters @ [ ` { stand directly before and after the two ASCII letter ranges, so a range
  // check off by one would change them. 0xC4 and 0xE4 differ by 0x20, as the two cases of an ASCII
  // letter do, and must still stay apart.
  std::string text = "AbZz@[`{\xC4\xE4 09";
  LowerCase(U(text.data()));
  EXPECT_EQ(text, "abzz@[`{\xC4\xE4 09");
  UpperCase(U(text.data()));
  EXPECT_EQ(text, "ABZZ@[`{\xC4\xE4 09");
}

TEST(CutCommentTest, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"node 5 ; our node", "node 5"},
      {"node 5;x", "node 5"},
      {"node 5  ", "node 5  "},  // no comment: trailing delimiters stay
      {";all comment", ""},
      {" \t, ;x", ""},
      {"a, ,;", "a"},
      {"a;b;c", "a"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    std::string line = in;
    CutComment(U(line.data()));
    // CutComment ends the text with a NUL but cannot shorten the std::string, so the comparison
    // goes through c_str() to leave out the cut tail.
    EXPECT_EQ(std::string(line.c_str()), out);
  }
}

TEST(ReadLineTest, PiecesLineEndsAndDroppedCharacters) {
  // With a buffer of 256 bytes a piece holds 255 characters and the NUL, so 300 characters come
  // back as 255 and 45.
  const std::string long_line(300, 'x');
  const std::string exact(255, 'y');
  // The literal is split after \x1A because the d that follows is a hex digit and would join the
  // escape. The length 9 keeps the NUL inside "nul\0after", which a plain literal would end at.
  const std::string text =
      "a\r\nb\x8D\nc\x1A"
      "d\n\x1A\x1A\n\n" +
      long_line + "\n" + exact + "\n" + std::string("nul\0after", 9) + "\nlast";
  MemFileSystem fs;
  fs.Put("F", text);
  common::FileHandle file = fs.OpenRead("F").file;
  common::ByteReader reader(*file);
  std::vector<std::string> lines;
  unsigned char buffer[kLineSize];
  while (ReadLine(reader, buffer, kLineSize)) lines.push_back(S(buffer));
  // The line of exactly 255 characters fills the buffer before its LF is read, so that LF comes
  // back as an empty line of its own. "last" has no LF and still counts as a line.
  const std::vector<std::string> expected = {
      "a",
      "b",
      "cd",
      "",  // a line of Ctrl-Z and LF is a line; the LF sets the flag
      "",
      std::string(255, 'x'),
      std::string(45, 'x'),
      exact,
      "",
      "nul",
      "last"};
  EXPECT_EQ(lines, expected);
}

TEST(ReadLineTest, EndOfFileOnlyAfterNothingButCtrlZ) {
  MemFileSystem fs;
  // After the first line only dropped bytes remain, with neither a character nor an LF to make a
  // line, so the second call reports the end of the file.
  fs.Put("F", "x\n\x1A\x1A");
  common::FileHandle file = fs.OpenRead("F").file;
  common::ByteReader reader(*file);
  unsigned char buffer[kLineSize];
  EXPECT_TRUE(ReadLine(reader, buffer, kLineSize));
  EXPECT_FALSE(ReadLine(reader, buffer, kLineSize));
}

TEST(StartupFileTest, MissingFile) {
  MemFileSystem disk;
  common::FileSystem fs = testing_support::Listed(disk);
  StringConsole console;
  BoardSettings settings;
  SetDefaults(settings.record);
  const RecordImage before = EncodeRecord(settings.record);
  EXPECT_EQ(ReadStartupFile(fs, console, settings, "VOK.SET"), StartupStatus::kMissing);
  EXPECT_EQ(console.text, " * Can't find Startup File VOK.SET\r\n");
  EXPECT_EQ(EncodeRecord(settings.record), before);
}

TEST(StartupFileTest, NumberSettings) {
  using Field = std::uint16_t SystemRecord::*;
  struct Case {
    const char* line;
    // A pointer to member lets one loop check whichever field the row's keyword sets.
    Field field;
    std::uint16_t value;
  };
  // "TIME-LIMITED" and "time-limi" both reach time_limit; they share their first nine letters and
  // signs, whatever the case. "node 65536" wraps to 0. The words on and yes count as 1 for
  // max-baud, and yes does for callers, but zone reads on as a number without digits, which is 0.
  const Case cases[] = {
      {"node 5", &SystemRecord::node, 5},
      {"NODE 5", &SystemRecord::node, 5},
      {"  node,5", &SystemRecord::node, 5},
      {"node 5 ; our node", &SystemRecord::node, 5},
      {"node 5 6", &SystemRecord::node, 5},
      {"node 65536", &SystemRecord::node, 0},
      {"node abc", &SystemRecord::node, 0},
      {"io-port 0x3f8", &SystemRecord::io_port, 0},
      {"time-limit 45", &SystemRecord::time_limit, 45},
      {"TIME-LIMITED 45", &SystemRecord::time_limit, 45},
      {"time-limi 45", &SystemRecord::time_limit, 45},
      {"k-limit 7", &SystemRecord::k_limit, 7},
      {"max-baud on", &SystemRecord::max_baud, 1},
      {"max-baud YES", &SystemRecord::max_baud, 1},
      {"max-baud off", &SystemRecord::max_baud, 0},
      {"cd-bit 64", &SystemRecord::cd_bit, 64},
      {"dial-tries 3", &SystemRecord::dial_tries, 3},
      {"connect-time 9", &SystemRecord::connect_t, 9},
      {"net 104", &SystemRecord::net, 104},
      {"zone 2", &SystemRecord::zone, 2},
      {"zone on", &SystemRecord::zone, 0},
      {"message-total 200", &SystemRecord::message_count, 200},
      {"message-size 4096", &SystemRecord::message_size, 4096},
      {"callers 65535", &SystemRecord::callers, 65535},
      {"callers yes", &SystemRecord::callers, 1},
      {"node 1\nnode 2", &SystemRecord::node, 2},  // the last line wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ReadResult result = Read(c.line);
    EXPECT_TRUE(result.opened);
    // A field may be 0 by default, as node is, so for rows that expect 0 the empty output is what
    // shows that the line was accepted.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.settings.record.*c.field, c.value);
  }
}

TEST(StartupFileTest, TextSettings) {
  struct Case {
    const char* line;
    bool modem;  // else the file prefix
    std::string field_start;
  };
  // The expected bytes run past the text's NUL to show that the rest of the default stays in
  // place. The default is "ATX1E0V0M0S0=0"; "ATZ, ATDT" and its NUL cover offsets 0 to 9, which
  // leaves "S0=0" from offset 10. The modem string takes the rest of the line in upper case,
  // trailing spaces included, while the file prefix takes one word in lower case.
  const Case cases[] = {
      {"modem-str atz, atdt ; dial", true, std::string("ATZ, ATDT\0S0=0\0", 15)},
      {"modem-str atz  ", true, std::string("ATZ  \0V0M0S0=0", 14)},
      {"Modem-String at\xE9x", true,
       std::string("AT\xE9X\0"
                   "0V0M0S0=0\0",
                   15)},
      {"file-pref Msg", false, std::string("msg\0\0", 5)},
      {"file-pref one two", false, std::string("one\0\0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ReadResult result = Read(c.line);
    EXPECT_EQ(result.output, "");
    const TextField& field =
        c.modem ? result.settings.record.modem_string : result.settings.record.file_prefix;
    // Built from a pointer and a length, so that the NULs inside the field are compared too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data()), c.field_start.size()),
              c.field_start);
  }
}

TEST(StartupFileTest, TextsOf79CharactersFitAndLongerOnesAreRejected) {
  const std::string fits(79, 'a');
  const std::string longer(80, 'a');
  ReadResult result = Read("modem-str " + fits + "\nfile-pref " + fits);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(S(result.settings.record.modem_string.data()), std::string(79, 'A'));
  EXPECT_EQ(S(result.settings.record.file_prefix.data()), fits);

  result = Read("modem-str " + longer + "\nfile-pref " + longer);
  EXPECT_EQ(result.output,
            Report("Text must be at most 79 characters", 1, "modem-str " + longer) +
                Report("Text must be at most 79 characters", 2, "file-pref " + longer));
  // A text that is too long is refused whole, not cut to 79, so both fields keep their defaults.
  EXPECT_EQ(S(result.settings.record.modem_string.data()), "ATX1E0V0M0S0=0");
  EXPECT_EQ(result.settings.record.file_prefix[0], 0);
}

TEST(StartupFileTest, ReportsOfBadLines) {
  struct Case {
    const char* name;
    std::string text;
    std::string output;
  };
  // 230 characters fit in one piece, so the cut to 200 in the report comes from the reporting and
  // not from the line reader.
  const std::string long_bad = "bad " + std::string(226, 'z');
  // A line with a single word is incomplete whether or not the word is a keyword, as "foo" shows;
  // "Not a command" needs a second word. Numbers count pieces: 300 characters take numbers 1 and
  // 2, so the next line is 3. A line of 255 also uses two, the second being an empty piece that is
  // skipped without a report.
  const Case cases[] = {
      {"alone", "node", Report("Incomplete command", 1, "node")},
      {"value in a comment", "node ; 5", Report("Incomplete command", 1, "node")},
      {"one word", "node=5", Report("Incomplete command", 1, "node=5")},
      {"unknown alone", "foo", Report("Incomplete command", 1, "foo")},
      {"unknown", "foo 1", Report("Not a command", 1, "foo 1")},
      {"one word and more", "node=5 x", Report("Not a command", 1, "node=5 x")},
      {"longer than an entry", "nodes 5", Report("Not a command", 1, "nodes 5")},
      {"shorter than an entry", "time 45", Report("Not a command", 1, "time 45")},
      {"shown as cut", "\n\n  nod 5 ; x", Report("Not a command", 3, "  nod 5")},
      {"shown to 200", long_bad, Report("Not a command", 1, long_bad.substr(0, 200))},
      {"counted lines", "; c\n\n* star\n \n\x1A\nx\n\n\n\nfoo 1\n",
       "* star\n\r\n\n" + Report("Incomplete command", 6, "x") +
           Report("Not a command", 10, "foo 1")},
      {"after a long line", std::string(300, 'q') + "\nfoo 1",
       Report("Incomplete command", 1, std::string(200, 'q')) +
           Report("Incomplete command", 2, std::string(45, 'q')) +
           Report("Not a command", 3, "foo 1")},
      {"after 255 characters", std::string(255, 'q') + "\nfoo 1",
       Report("Incomplete command", 1, std::string(200, 'q')) +
           Report("Not a command", 3, "foo 1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = Read(c.text);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.output, c.output);
  }
}

TEST(StartupFileTest, AsteriskLinesAreShownWholeAndNotApplied) {
  // The asterisk and 254 letters make 255 characters, the most that one piece holds, and all are
  // shown, unlike the 200 of a reported line.
  const std::string long_star = "*" + std::string(254, 's');
  const ReadResult result = Read("   * Hello ; comment\r\n*node 5\n" + long_star + "\n");
  EXPECT_EQ(result.output, "   * Hello\n\r\n\n*node 5\n\r\n\n" + long_star + "\n\r\n\n");
  EXPECT_EQ(result.settings.record.node, 0);
}

TEST(StartupFileTest, EmptyLinesCommentsAndControlCharactersSetNothing) {
  const ReadResult result = Read("\n\r\n; comment\n \t, ;x\n\x1A\x1A\x1A");
  EXPECT_EQ(result.output, "");
  SystemRecord defaults;
  SetDefaults(defaults);
  EXPECT_EQ(EncodeRecord(result.settings.record), EncodeRecord(defaults));
}

TEST(StartupFileTest, SettingsAfterABadLineStillApply) {
  // The dropped bytes vanish before the line is split into words, so the keywords with 0x8D or
  // Ctrl-Z in or after them still match.
  const ReadResult result =
      Read("n\x8Dode 1\r\nbogus 2\r\nnet\x1A 3\r\nzone 4");  // no line end at the last line
  EXPECT_EQ(result.output, Report("Not a command", 2, "bogus 2"));
  EXPECT_EQ(result.settings.record.node, 1);
  EXPECT_EQ(result.settings.record.net, 3);
  EXPECT_EQ(result.settings.record.zone, 4);
}

TEST(StartupFileTest, LineNumbersPass65535) {
  // The bad line is number 65536, the first that 16 bits cannot hold; a counter of that width
  // would report 0.
  std::string text(65535, '\n');
  text += "foo 1\n";
  const ReadResult result = Read(text);
  EXPECT_EQ(result.output, Report("Not a command", 65536, "foo 1"));
}

// A read that fails part-way is reported in a line of its own: what was read
// before it is not a startup file that setup may use.
TEST(StartupFileTest, ReadFailurePartWayIsReported) {
  // The startup file's first 4 KiB (512 whole lines) are read, and the read
  // after them fails.
  MemFileSystem mem;
  std::string text;
  while (text.size() < 6000) text += "node 77\n";
  mem.Put("VOK.SET", text);
  FaultFileSystem disk(mem, Fault{.kind = Op::kRead, .at = 2});
  common::FileSystem fs = testing_support::Listed(disk);
  StringConsole console;
  BoardSettings settings;
  SetDefaults(settings.record);
  // Unlike the missing-file test, this one does not compare the settings with their state before,
  // since lines ahead of the failure may already have been applied.
  EXPECT_EQ(ReadStartupFile(fs, console, settings, "VOK.SET"), StartupStatus::kUnreadable);
  EXPECT_EQ(console.text, " * Can't read Startup File VOK.SET\r\n");
  // Shows that the planned fault really struck, so the status above stems from it.
  EXPECT_EQ(disk.Injected(), 1u);
}

}  // namespace
}  // namespace setup
