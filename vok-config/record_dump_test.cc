/*
 * Checks that a dumped record compiles back into the same bytes. A startup text is compiled to an
 * image, the image is decoded and dumped, and the dump is compiled over that image, so that a byte
 * the dump fails to restore shows as a difference. Hand-picked and random texts go through this
 * loop, over a new system file or over one filled with a pattern. The last two tests read the dump
 * itself: its lines, and the problem it names once a compiled image has been patched.
 */
#include "vok-config/record_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/record_image.h"
#include "setup/startup_reader.h"
#include "tests/support/random_startup.h"
#include "tests/support/startup_text.h"

namespace vok_config {
namespace {

using setup::RecordImage;

// What setup writes for the startup text over a system file holding `old`
// (none: a new one).
RecordImage Compile(const std::string& text, const std::vector<unsigned char>& old) {
  // An empty `old` stands for no system file at all, so the size decides which source the carried
  // bytes come from.
  return testing_support::CompileStartupText(
      text,
      old.empty() ? setup::CarriedForNewFile() : setup::RecordFromFile(old.data(), old.size()));
}

// Compiles the text, dumps the record, compiles the dump over the system
// file that the first compile wrote, and expects the same 920 bytes.
void ExpectRoundTrip(const std::string& text, const std::vector<unsigned char>& old) {
  const RecordImage image = Compile(text, old);
  const RecordDump dump = DumpRecord(setup::DecodeRecord(image));
  // The message is built only when the assertion fails, so front() is not reached on an empty
  // list.
  ASSERT_TRUE(dump.problems.empty()) << dump.problems.front() << "\n" << text;
  const RecordImage again =
      Compile(dump.text, std::vector<unsigned char>(image.begin(), image.end()));
  for (std::size_t i = 0; i < image.size(); ++i) {
    // Stops at the first byte that differs, since one shifted text would otherwise report each
    // byte after it.
    ASSERT_EQ(again[i], image[i]) << "byte " << i << "\n--- startup file\n"
                                  << text << "\n--- dump\n"
                                  << dump.text;
  }
}

std::vector<unsigned char> OldSystemFile() {
  std::vector<unsigned char> bytes(920);
  // 13 is odd, so the pattern runs through all 256 values before it repeats: 5, 18, 31 and so on,
  // with byte 20 wrapping to 9. Zeros are rare (the first is at offset 39), so old bytes taken for
  // a text's end or a free slot would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + 5);
  return bytes;
}

TEST(RecordDumpTest, HandPickedStartupFilesRoundTrip) {
  const std::string long_modem(75, 'M');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"defaults", ""},
      {"every keyword",
       "time-limit 45\nk-limit 200\nmax-baud 2400\ncd-bit 64\ndial-tries 5\n"
       "connect-time 30\nio-port 1\nnode 5\nnet 104\nzone 2\nmessage-total 7\n"
       "message-size 1000\ncallers 3\nfile-prefix board\n"},
      {"short modem string over the default", "modem-string ATZ\n"},
      {"modem texts shrinking in turn",
       "modem-string " + long_modem + "\nmodem-string ATDT 555 1234\nmodem-string at\n"},
      {"modem text with spacing kept", "modem-string at  z,\te0   \n"},
      {"file prefixes shrinking", "file-prefix verylongprefix\nfile-prefix mid\nfile-prefix a\n"},
      {"file prefix of 79", "file-prefix " + std::string(79, 'q') + "\n"},
      {"refused long texts",
       "modem-string " + std::string(80, 'Z') + "\nfile-prefix " + std::string(85, 'z') + "\n"},
      {"topics",
       "topic general General discussion\ntopic Technical Technical talk about "
       "computers\ntopic Local\ntopic news,Area news ; local\ntopic a1234567 "
       "exactly twenty-four chr\ntopic sp   spaced   out,  \n"},
      {"seventeen topics",
       [] {
         std::string text;
         // One topic more than there is room for: slots of 32 bytes start at 28, and sixteen of
         // them end at 540, just before the modem string at 542.
         for (int i = 0; i < 17; ++i) text += "topic t" + std::to_string(i) + " d\n";
         return text;
       }()},
      {"events with a rejected last line",
       "event 2:30 60 A o\nevent 7 100 d o\nevent 23:59,65535,X,Only\nevent 24 5 A\n"},
      {"thirty-six events",
       [] {
         std::string text;
         // The remainder keeps the hour within 0 to 23, while the event number tells the lines
         // apart. Slots of 6 bytes from 630 reach the file prefix at 840 after thirty-five, so the
         // last line finds no slot.
         for (int i = 0; i < 36; ++i)
           text += "event " + std::to_string(i % 24) + ":05 " + std::to_string(i) + " B\n";
         return text;
       }()},
      {"high-bit bytes", "modem-string AT\xe9\xff\nfile-prefix \xe9t\xe9\ntopic \xe0 \xfc\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTrip(c.text, {});
    ExpectRoundTrip(c.text, OldSystemFile());
  }
}

TEST(RecordDumpTest, RandomStartupFilesRoundTrip) {
  testing_support::RandomStartup random(2026);
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    ExpectRoundTrip(random.File(40), i % 2 == 0 ? std::vector<unsigned char>{} : OldSystemFile());
    // A failed ASSERT leaves only the helper that holds it. Without this check the loop would run
    // on through the other texts and bury the first failure.
    if (HasFatalFailure()) return;
  }
}

TEST(RecordDumpTest, ReadableLinesWithTheLongKeywords) {
  const RecordImage image =
      Compile("node 5\nmodem-string ATZ\nevent 2:05 60 A o\ntopic tech Computers\n", {});
  const RecordDump dump = DumpRecord(setup::DecodeRecord(image));
  EXPECT_TRUE(dump.problems.empty());
  // The line ends around a wanted text make it match a whole line. The time limit and the message
  // total are not in the startup text above, so their lines show that defaults are written out
  // too.
  for (const char* line :
       {"\ntime-limit 60\n", "\nnode 5\n", "\nmodem-string ATZ\n", "\nmessage-total 50\n",
        "\nevent 2:05 60 A o\n", "\ntopic tech Computers\n",
        ";   offset 0: 0, 2: 0, 4: 0, 6: 0, 18: 0, 20: 1\n"}) {
    EXPECT_NE(dump.text.find(line), std::string::npos) << line << "\n" << dump.text;
  }
}

// Records that no startup file gives: the field is named, and the rest is
// still written.
TEST(RecordDumpTest, FieldsThatNoStartupFileGives) {
  const struct {
    const char* name;
    std::size_t offset;
    std::vector<unsigned char> bytes;
    const char* problem;
  } cases[] = {
      {"lower-case modem string", 542, {'A', 't', 'Z', 0}, "modem-string: a lower-case letter"},
      {"modem string without NUL", 542, std::vector<unsigned char>(80, 'A'),
       "modem-string: no NUL"},
      {"empty modem string", 542, {0}, "modem-string: an empty text"},
      {"file prefix with a space", 840, {'a', ' ', 'b', 0}, "file-prefix: a space, tab or comma"},
      {"upper-case file prefix", 840, {'A', 0}, "file-prefix: an upper-case letter"},
      {"residue with no NUL after it", 840,
       [] {
         // The text is "xx", and 77 bytes without a NUL follow its end up to the last byte of the
         // field. A longer text stored earlier would have left its own NUL there, so no series of
         // lines gives these bytes.
         std::vector<unsigned char> bytes(80, 'x');
         bytes[2] = 0;
         return bytes;
       }(),
       "file-prefix: bytes behind its text"},
      {"event type outside A to X", 630, {0, 'Y', 1, 2, 0, 0}, "event slot 1: type 0x59"},
      {"event hour", 630, {0, 'A', 24, 0, 0, 0}, "event slot 1: hour 24"},
      {"event option bits", 630, {2, 'A', 1, 0, 0, 0}, "event slot 1: options 0x02"},
      {"used event after a free one",
       636,
       {0, 'A', 1, 0, 0, 0},
       "event slot 2: in use after a free slot"},
      {"used topic after a free one", 60, {'a', 0}, "topic slot 2: in use after a free slot"},
      {"topic name with a NUL inside", 28, {'a', 0, 'b'}, "topic slot 1 name: bytes after the NUL"},
      {"topic description starting with a space",
       28,
       {'a', 0, 0, 0, 0, 0, 0, 0, ' ', 'x'},
       "topic slot 1 description: a space, tab or comma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordImage image = Compile("node 5\n", {});
    // std::copy checks no bounds: offset and length together must stay within 920, which the 80
    // bytes at 840 just reach.
    std::copy(c.bytes.begin(), c.bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(c.offset));
    const RecordDump dump = DumpRecord(setup::DecodeRecord(image));
    // Exactly one problem: each patch has to spoil a single field and leave its neighbours valid.
    // The assertion also guards the index below.
    ASSERT_EQ(dump.problems.size(), 1u);
    EXPECT_TRUE(dump.problems[0].starts_with(c.problem)) << dump.problems[0];
    EXPECT_NE(dump.text.find("\nnode 5\n"), std::string::npos);
    EXPECT_NE(dump.text.find("\ncallers 100\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace vok_config
