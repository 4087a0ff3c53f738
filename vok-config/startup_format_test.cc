#include "vok-config/startup_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/record_image.h"
#include "setup/startup_reader.h"
#include "tests/support/listed.h"
#include "tests/support/mem_file_system.h"
#include "tests/support/random_startup.h"
#include "tests/support/string_console.h"

namespace vok_config {
namespace {

// What setup makes of a startup file: the record it writes and what it
// prints.
struct Compiled {
  setup::RecordImage record;
  std::string report;
};

Compiled Compile(const std::string& text) {
  testing_support::MemFileSystem disk;
  disk.Put("VOK.SET", text);
  common::FileSystem fs = testing_support::Listed(disk);
  testing_support::StringConsole console;
  setup::StartupReport report(console, "VOK.SET");
  const setup::BoardSettings settings =
      setup::CompileStartupFile(fs, report, setup::CarriedForNewFile(), "VOK.SET");
  return {setup::EncodeRecord(settings.record), console.text};
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t first = 0;
  for (std::size_t end; (end = text.find('\n', first)) != std::string::npos; first = end + 1) {
    lines.push_back(text.substr(first, end + 1 - first));
  }
  if (first < text.size()) lines.push_back(text.substr(first));
  return lines;
}

TEST(StartupFormat, AlignsEachBlockAsTheExampleHasIt) {
  const struct {
    const char* text;
    const char* formatted;
  } kCases[] = {
      {"zone 2\nnet\t\t104\n  node,5\n", "zone 2\nnet  104\nnode 5\n"},
      // A comment line, an empty line and a shown line end a block.
      {"node 5\n; net\nmessage-total 200\n\nk-limit 1\n* shown  line\ncallers  3\n",
       "node 5\n; net\nmessage-total 200\n\nk-limit 1\n* shown  line\ncallers 3\n"},
      {"time-limit 45\nk-limit 200 ; the download limit  \n",
       "time-limit 45\nk-limit    200 ; the download limit  \n"},
      {"topic general General discussion\ntopic tech Computers and modems\n",
       "topic general General discussion\ntopic tech    Computers and modems\n"},
      {"event 2:30 60 A   o\nevent 12:00 15 B\r\nevent 23:45 0 X\n",
       "event 2:30  60 A o\nevent 12:00 15 B\r\nevent 23:45 0  X\n"},
      // Blanks at the end go where they store nothing; a modem string and a
      // topic's description keep theirs, and a line of blanks is emptied.
      {"node 5  \nmodem-string ATZ  \n   \ntopic a b  \n",
       "node         5\nmodem-string ATZ  \n\ntopic a b  \n"},
      // Lines that setup reports, or reads otherwise, stay as they are.
      {"nod   5\nnode   5\rnet 7\n\xEF\xBB\xBFzone  1\n",
       "nod   5\nnode   5\rnet 7\n\xEF\xBB\xBFzone  1\n"},
      {"event   25:00 1 A\nnode   5", "event   25:00 1 A\nnode 5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormattedStartup(c.text), c.formatted);
  }
}

TEST(StartupFormat, LeavesALineThatSetupWouldReadInPieces) {
  // Aligned, the short keyword's line would pass 254 characters.
  const std::string value(240, 'x');
  const std::string text = "message-total 1\nnode 5 " + value + "\n";
  EXPECT_EQ(FormattedStartup(text), text);
  const std::string long_line = "node     " + std::string(300, '7') + "\n";
  EXPECT_EQ(FormattedStartup(long_line), long_line);
}

TEST(StartupFormat, NeverChangesWhatSetupMakesOfTheFile) {
  testing_support::RandomStartup random(45);
  int changed = 0;
  for (int board = 0; board < 3000; ++board) {
    const std::string text = random.File(30);
    SCOPED_TRACE(text);
    const std::string formatted = FormattedStartup(text);
    const Compiled before = Compile(text);
    const Compiled after = Compile(formatted);
    ASSERT_EQ(after.record, before.record);
    ASSERT_EQ(after.report, before.report);
    ASSERT_EQ(FormattedStartup(formatted), formatted);
    const std::vector<std::string> lines = LinesOf(text);
    const std::vector<std::string> formatted_lines = LinesOf(formatted);
    ASSERT_EQ(formatted_lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::size_t word = line.find_first_not_of(" \t,");
      // Comments and shown lines keep their bytes; so does every comment
      // after a setting.
      if (word != std::string::npos && (line[word] == ';' || line[word] == '*')) {
        EXPECT_EQ(formatted_lines[i], line);
      } else if (const std::size_t comment = line.find(';'); comment != std::string::npos) {
        const std::size_t kept = line.size() - comment;
        ASSERT_GE(formatted_lines[i].size(), kept);
        EXPECT_EQ(formatted_lines[i].substr(formatted_lines[i].size() - kept),
                  line.substr(comment));
      }
    }
    if (formatted != text) ++changed;
  }
  // The random files are far from formatted.
  EXPECT_GT(changed, 2000);
}

}  // namespace
}  // namespace vok_config
