#include "vok-config/record_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/system_record.h"

namespace vok_config {
namespace {

using setup::SystemRecord;

void Put(setup::TextField& field, const std::string& bytes) {
  field.fill(0);
  std::copy(bytes.begin(), bytes.end(), field.begin());
}

template <std::size_t N>
void Put(std::array<unsigned char, N>& field, const std::string& text) {
  field.fill(0);
  std::copy(text.begin(), text.end(), field.begin());
}

TEST(RecordDifferencesTest, EachSettingThatDiffersALineInTheRecordsOrder) {
  SystemRecord stored;
  SystemRecord compiled;
  EXPECT_EQ(RecordDifferences(stored, compiled), std::vector<std::string>{});

  // Given out of the record's order: the node's word lies after the zone's,
  // the topics before the modem string, the events after it.
  compiled.node = 7;
  stored.node = 5;
  compiled.zone = 2;
  Put(stored.modem_string, std::string("AT\0X", 4));
  Put(compiled.modem_string, std::string("AT\0Y", 4));
  Put(compiled.topics[0].name, "news");
  Put(compiled.topics[0].description, "What is new");
  stored.events[2] = {0, 'A', 2, 30, 60};
  compiled.events[2] = {2, 'A', 2, 30, 60};
  stored.events[3] = {1, 'B', 23, 5, 7};
  // The same topic as shown, with other bytes behind its name's end.
  Put(stored.topics[1].name, std::string("help\0x", 6));
  Put(stored.topics[1].description, "Questions");
  Put(compiled.topics[1].name, "help");
  Put(compiled.topics[1].description, "Questions");
  stored.max_baud = 1200;
  compiled.max_baud = 2400;
  EXPECT_EQ(RecordDifferences(stored, compiled),
            (std::vector<std::string>{
                "zone: 0 -> 2",
                "node: 5 -> 7",
                "topic 1: free -> \"news What is new\"",
                "topic 2: \"help Questions\" -> \"help Questions\", the same texts with other "
                "bytes behind their ends",
                "max-baud: 1200 -> 2400",
                "modem-string: \"AT\" -> \"AT\", the same text with other bytes behind its end: "
                "\"X\" -> \"Y\"",
                "event 3: 2:30 60 A -> 2:30 60 A, the same event with other bytes in its slot",
                "event 4: 23:05 7 B o -> free",
            }));
}

// A stored field of 80 bytes without a NUL, as a system file that some
// other program wrote may hold: shown whole, and nothing read past it.
TEST(RecordDifferencesTest, ATextWithoutItsNulIsItsWholeField) {
  SystemRecord stored;
  stored.modem_string.fill('A');
  stored.file_prefix.fill(0x05);
  SystemRecord compiled;
  EXPECT_EQ(RecordDifferences(stored, compiled),
            (std::vector<std::string>{
                "modem-string: \"" + std::string(80, 'A') + "\" -> \"\"",
                "file-prefix: \"" + std::string(80, '\x05') + "\" -> \"\"",
            }));
}

TEST(RecordDifferencesTest, CarriedWordsAreNoSetting) {
  SystemRecord stored;
  stored.carried0 = 1;
  stored.carried20 = 9;
  EXPECT_EQ(RecordDifferences(stored, SystemRecord{}), std::vector<std::string>{});
}

}  // namespace
}  // namespace vok_config
