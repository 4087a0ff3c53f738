/*
 * Holds the table of finding codes and the manual page to each other. The test turns each table
 * row into the pair of lines the page should have for it, then compares the two lists whole, so an
 * entry that is missing, extra, reordered or reworded on either side fails.
 */
#include "vok-config/finding_codes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace vok_config {
namespace {

// The codes and their lines as vok-config(1) lists them: ".It Li CODE", then
// the explanation, capitalised, with a full stop.
std::vector<std::pair<std::string, std::string>> ListedInTheManualPage() {
  std::ifstream in(std::string(MANUAL_PAGE_DIR) + "/vok-config.1");
  EXPECT_TRUE(in);
  std::vector<std::pair<std::string, std::string>> listed;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(".It Li ")) continue;
    std::string explanation;
    std::getline(in, explanation);
    listed.emplace_back(line.substr(7), explanation);
  }
  return listed;
}

// An apostrophe becomes roff's \(aq, and an ASCII first letter becomes a capital: "can't open"
// gives "Can\(aqt open.". The text put in holds no apostrophe, so searching on from the same place
// ends.
std::string AsThePageHasIt(std::string explanation) {
  for (std::size_t at = 0; (at = explanation.find('\'', at)) != std::string::npos;) {
    explanation.replace(at, 1, "\\(aq");
  }
  if (explanation[0] >= 'a' && explanation[0] <= 'z') {
    explanation[0] = static_cast<char>(explanation[0] - 'a' + 'A');
  }
  return explanation + ".";
}

TEST(FindingCodesTest, AreKebabCaseOnceEachAndListedInTheManualPage) {
  std::set<std::string> seen;
  std::vector<std::pair<std::string, std::string>> table;
  for (const FindingCodeRow& row : FindingCodes()) {
    const std::string name = row.name;
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
        << name;
    EXPECT_FALSE(name.starts_with("-") || name.ends_with("-") || name.find("--") != name.npos);
    EXPECT_EQ(CodeName(row.code), name);
    table.emplace_back(name, AsThePageHasIt(row.explanation));
  }
  // Both are vectors, so the page has to keep the table's order.
  EXPECT_EQ(ListedInTheManualPage(), table);
}

}  // namespace
}  // namespace vok_config
