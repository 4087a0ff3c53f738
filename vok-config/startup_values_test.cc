#include "vok-config/startup_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vok_config {
namespace {

// Each value as "line:first-end stored", with a '*' where setup stores
// otherwise than is written.
std::vector<std::string> Shown(const std::string& text) {
  std::vector<std::string> shown;
  for (const StoredValue& value : StoredValues(text)) {
    shown.push_back(std::to_string(value.line) + ":" + std::to_string(value.first_column) + "-" +
                    std::to_string(value.end_column) + " " + value.stored +
                    (value.differs ? " *" : ""));
  }
  return shown;
}

TEST(StoredValues, SayWhatSetupStoresAndWhereItIsWritten) {
  const struct {
    const char* text;
    std::vector<std::string> values;
  } kCases[] = {
      {"node 5\n", {"1:6-7 5"}},
      {"message-total 70000 ; many\n", {"1:15-20 4464 *"}},
      {"zone on\nnode yes\n", {"1:6-8 0 *", "2:6-9 1 *"}},
      {"  time-limit\t45min\n", {"1:14-19 45 *"}},
      {"message-topics 5\n", {"1:1-15 message-total *", "1:16-17 5"}},
      {"modem-string atz  e0\n", {"1:14-21 ATZ  E0 *"}},
      {"file-prefix Board\n", {"1:13-18 board *"}},
      {"topic GeneralTalk A description of more than 24\n",
       {"1:7-18 generalt *", "1:19-48 A description of more th *"}},
      {"event 2.30 60 A\nevent 12:05 70000 B\n",
       {"1:7-11 2:00 *", "1:12-14 60", "2:7-12 12:05", "2:13-18 4464 *"}},
      // Lines that setup reports give none; nor does one whose bytes it drops.
      {"nod 5\nnode\nnode 5\r7\n", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shown(c.text), c.values);
  }
}

}  // namespace
}  // namespace vok_config
